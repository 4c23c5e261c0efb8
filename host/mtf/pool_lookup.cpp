#include "host/mtf/pool_lookup.h"

#include <ace/Log_Msg.h>

#include <mutex>

#include "host/agent/pool_info_lookup.h"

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

// The still encoded path of a url whose pool lives in a local directory:
// file:// with an empty or "localhost" authority, or a storage node scheme
// with any authority.
bool local_pool_path(const std::string& url, std::string& path)
{
  std::size_t const sep = url.find("://");
  if (sep == std::string::npos)
    return false;
  std::size_t const slash = url.find('/', sep + 3);
  if (slash == std::string::npos)
    return false;
  std::string const scheme = url.substr(0, sep);
  std::string const authority = url.substr(sep + 3, slash - sep - 3);
  bool const local = scheme == "file" ? authority.empty() || authority == "localhost" : is_node_scheme(scheme);
  if (!local)
    return false;
  path = url.substr(slash);
  return true;
}

int hex_value(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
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
  bool found = lookup ? lookup(pool_uuid, device_uuid, info)
                      : lookup_at_backupd(pool_uuid, device_uuid, info);
  if (!found)
    ACE_ERROR((LM_ERROR, "Storage pool '%s' is not found.\n", pool_uuid.c_str()));
  return found;
}

bool pool_url_to_dir(const std::string& url, std::string& dir)
{
  std::string rest;
  if (!local_pool_path(url, rest))
    return false;
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out.push_back(rest[i]);
      continue;
    }
    if (i + 2 >= rest.size())
      return false;
    int hi = hex_value(rest[i + 1]);
    int lo = hex_value(rest[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
      return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  dir.swap(out);
  return true;
}

}  // namespace MTF
