#ifndef HOST_AGENT_LANFREE_H
#define HOST_AGENT_LANFREE_H

// LAN-free access to a storage pool: before a run writes to or reads from a
// pool of a lanfree scheme, the backup server opens a session for it
// (JSON-RPC "lanfree.prepare") and names the options the storage client
// must send with every request of that run.

#include <memory>
#include <string>

#include "client_io/client_io_base.h"

// The prepared storage client of one run; it lives as long as the run uses
// the session.
class Client_IO_Ex {
public:
  Client_IO_Ex(std::string url, const Client_IO_Base::Options& options) : url_(std::move(url)), options_(options) {}

  const std::string& url() const { return url_; }
  const Client_IO_Base::Options& options() const { return options_; }

private:
  std::string url_;
  Client_IO_Base::Options options_;
};

// Opens a LAN-free session for the data of `uri` (host id / minor resource
// id) in the pool at `pool_url` and adds the session's options to
// `options.extra_options` (existing names keep their values). `for_backup`
// tells a writing run from a reading one; `reserved` must be null. An empty
// pointer when the server refuses or cannot be reached (the JSON-RPC call's
// log line names the failure).
std::unique_ptr<Client_IO_Ex> prepare_lanfree(const std::string& pool_url, const std::string& uri,
                                              Client_IO_Base::Options& options, bool for_backup, void* reserved);

#endif
