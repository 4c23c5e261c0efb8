#ifndef CLIENT_IO_ACCESS_KEY_HEADERS_H
#define CLIENT_IO_ACCESS_KEY_HEADERS_H

// Puts this host's access key into what goes to the backup server: the extra
// HTTP headers of the storage client options (any options type with
// set_extra_option(name, value), as Client_IO_Base::Options has) or a header
// set. Inside the backup server the node access key is used instead.

#include <string>

#include "host/agent/host_manager.h"
#include "host/http/http_headers.h"

// The header of `id` with `value`; an id without a name does nothing.
template <class OPTIONS>
inline void set_http_head_to_options(OPTIONS& options, int id, const std::string& value)
{
  const char* name = http_head_string(id, 0);
  if (name != nullptr)
    options.set_extra_option(name, value);
}

template <class OPTIONS>
inline void set_access_key_to_options(OPTIONS& options, const std::string& key)
{
  set_http_head_to_options(options, HTTP_HEAD_X_ACCESS_KEY, key);
}

// The key this process presents: the node access key inside the backup
// server, the host's access key elsewhere.
inline std::string host_access_key()
{
  Host_Manager* host = Host_Manager::instance();
  return host->on_backupd() ? host->node_access_key() : host->access_key();
}

template <class OPTIONS>
inline void set_options_by_host(OPTIONS& options)
{
  set_access_key_to_options(options, host_access_key());
}

namespace common {

inline void set_headers_by_host(HTTP_Headers& headers)
{
  headers.put(HTTP_HEAD_X_ACCESS_KEY, host_access_key().c_str(), true);
}

}  // namespace common

#endif
