#ifndef HADOOP_WEBSVCS_AGENT_AGENT_REPLY_H
#define HADOOP_WEBSVCS_AGENT_AGENT_REPLY_H

// The frame the agent's management handlers share: what is not a request
// gets nothing (an emergency line, -1); a failure is answered with an error
// reply carrying a null data value; a success with a response made without
// throwing, or -32603 "Internal error, out of memory." when none can be
// made. Every function returns what the channel call that answered returned.

#include "host/jsonrpc/json_rpc_channel.h"
#include "host/jsonrpc/json_rpc_object.h"

namespace hadoop {
namespace agent {

// The request `obj` is; null, with the emergency line "obj is not JSON-RPC
// request!", when it is none.
JSON_RPC_Request* request_of(const JSON_RPC_Object_var& obj);

// `message` null: the host's standard text of the code.
int send_error(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, int code, const char* message);

// A response to `request` with a null result; empty (errno ENOMEM) when it
// cannot be made.
JSON_RPC_Object_var make_response(const JSON_RPC_Request& request);

// The result of a response from make_response (which must not be empty).
json_spirit::Value& result_of(JSON_RPC_Object_var& response);

// Sends `response` (from make_response), or the out-of-memory error when it
// is empty.
int send_response(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, JSON_RPC_Object_var response);

// make_response, then `result` moved into it, then send_response.
int send_result(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, json_spirit::Value result);

}  // namespace agent
}  // namespace hadoop

#endif
