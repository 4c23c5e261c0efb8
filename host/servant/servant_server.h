#ifndef HOST_SERVANT_SERVANT_SERVER_H
#define HOST_SERVANT_SERVANT_SERVER_H

// The servant's side of a call: read one JSON-RPC request from a stream
// descriptor until its end, hand it to the handler that the configuration
// binds to its method, and let the handler answer on the same descriptor.
// What the servant itself cannot serve is answered here:
//   not JSON text                     -32700 "Parse error"
//   not a JSON-RPC request            -32600 "Invalid Request"
//   no handler bound to the method    -32601 "Method not found"
//   the handler cannot be made        -32603 "Internal error"
//   the handler throws before replying -32603 "Internal error"
// A handler that sends nothing leaves the caller without a reply.

#include <string>

// 0 when a reply went out, 1 otherwise.
int serve_servant_request(int fd, const std::string& conf_path);

// Largest request read; a longer one is refused as not JSON text.
extern const std::size_t MAX_SERVANT_REQUEST_SIZE;

#endif
