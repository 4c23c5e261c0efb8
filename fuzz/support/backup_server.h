#ifndef FUZZ_SUPPORT_BACKUP_SERVER_H
#define FUZZ_SUPPORT_BACKUP_SERVER_H

// The backup server the host's JSON-RPC client reaches: a loopback
// Canned_HTTP_Server, made and pointed at (host, port, plain HTTP, an
// access key) on the first call. The harnesses set its answer.

#include "fuzz/support/canned_http_server.h"

namespace fuzz {

Canned_HTTP_Server& backup_server();

}  // namespace fuzz

#endif
