#ifndef HOST_PROGRAMS_AGENT_AGENT_INSTANCE_REQUESTS_H
#define HOST_PROGRAMS_AGENT_AGENT_INSTANCE_REQUESTS_H

// The management methods the agent serves itself, over the instance
// handlers its configuration binds (host/agent/agent_conf.h):
//
//   "instance.probe"  {}  ->  {"instances": [{"handler", "type", "name", "uuid",
//                                "options", "logon_options", "state"}, ...]}
//                             every handler's instances with their states
//   "instance.logon"  {"name", "user", "password", "options" (optional object)}
//                         ->  {"code": 0}; the handler that reports the
//                             instance logs on; a refused logon is -32603,
//                             an unknown instance or bad params -32602
//
// The password goes to the handler only: it is neither logged nor printed.

#include <string>

#include "host/agent/agent_conf.h"
#include "host/jsonrpc/json_rpc_object.h"

bool is_instance_method(const std::string& method);

// The reply to `request` (one of the methods above).
JSON_RPC_Object_var serve_instance_request(const Agent_Conf& conf, const JSON_RPC_Request& request);

#endif
