/*
 * Reply helpers for agent handlers. A response is made with non-throwing new, filled, then sent;
 * an empty response becomes an out-of-memory error reply on the same channel.
 */
#include "hadoop/websvcs_agent/agent_reply.h"

#include <cerrno>
#include <new>

#include "lumo/check.h"

namespace hadoop {
namespace agent {

JSON_RPC_Request* request_of(const JSON_RPC_Object_var& obj)
{
  JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  LUMO_CHECK_JSON_RPC_REQUEST(request != nullptr, nullptr);
  return request;
}

int send_error(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, int code, const char* message)
{
  return channel->send_error(code, request.id, message, json_spirit::Value::null);
}

JSON_RPC_Object_var make_response(const JSON_RPC_Request& request)
{
  // Non-throwing new yields null instead of throwing; errno records why the returned holder is
  // empty.
  JSON_RPC_Response* response = new (std::nothrow) JSON_RPC_Response(request);
  if (response == nullptr)
    errno = ENOMEM;
  return JSON_RPC_Object_var(response);
}

json_spirit::Value& result_of(JSON_RPC_Object_var& response)
{
  // The static_cast relies on the object having come from make_response.
  return static_cast<JSON_RPC_Response*>(response.get())->result;
}

int send_response(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, JSON_RPC_Object_var response)
{
  if (response.get() == nullptr)
    return send_error(channel, request, JSON_RPC_INTERNAL_ERROR, "Internal error, out of memory.");
  return channel->send(response);
}

int send_result(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, json_spirit::Value result)
{
  JSON_RPC_Object_var response = make_response(request);
  // When allocation failed, the result is dropped and send_response answers with the out-of-memory
  // error instead.
  if (response.get() != nullptr)
    result_of(response) = std::move(result);
  return send_response(channel, request, response);
}

}  // namespace agent
}  // namespace hadoop
