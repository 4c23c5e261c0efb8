#include "host/mtf/pool_lookup.h"

#include <ace/Log_Msg.h>

#include <mutex>

#include "host/agent/pool_info_lookup.h"
#include "host/util/uri.h"

namespace MTF {

namespace {

std::mutex lookup_mutex;
Pool_Lookup custom_lookup;

// The backup server's record, with the default retry budget of a run.
bool lookup_at_backupd(const std::string& pool_uuid, const std::string& device_uuid, Pool_Info& info)
{
  return get_pool_info(pool_uuid, device_uuid, info, false, 600, nullptr, true, nullptr, nullptr, false);
}

bool is_node_scheme(const std::string& scheme)
{
  for (const char* s : {"mtf", "mtfs", "v5t", "v5ts", "lanfree", "lanfrees"})
    if (scheme == s)
      return true;
  return false;
}

}  // namespace

void set_pool_lookup(Pool_Lookup lookup)
{
  std::lock_guard<std::mutex> guard(lookup_mutex);
  custom_lookup = std::move(lookup);
}

bool lookup_pool(const std::string& pool_uuid, const std::string& device_uuid, Pool_Info& info)
{
  Pool_Lookup lookup;
  {
    std::lock_guard<std::mutex> guard(lookup_mutex);
    lookup = custom_lookup;
  }
  bool found = lookup ? lookup(pool_uuid, device_uuid, info) : lookup_at_backupd(pool_uuid, device_uuid, info);
  if (!found)
    ACE_ERROR((LM_ERROR, "Storage pool '%s' is not found.\n", pool_uuid.c_str()));
  return found;
}

bool pool_url_to_dir(const std::string& url, std::string& dir)
{
  URI uri;
  if (!URI_Parser::parse(url, uri) || !uri.query().empty() || !uri.fragment().empty())
    return false;
  bool const local = uri.scheme() == "file" ? uri.authority().empty() || uri.authority() == "localhost"
                                            : is_node_scheme(uri.scheme());
  std::string path = uri.path(true);
  if (!local || path.empty() || path[0] != '/')
    return false;
  dir.swap(path);
  return true;
}

}  // namespace MTF
