/*
 * Performs the common opening of a servant request: it checks that obj is a request, takes a
 * strong reference to the channel, allocates the response and requires object params. refuse
 * stores the send's result as status, so after a failed open the handler returns status().
 */
#include "host/servant/request_frame.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <new>

#include "lumo/check.h"

bool Request_Frame::open(JSON_RPC_Channel_ptr sender, const JSON_RPC_Object_var& obj, const char* params_message)
{
  request_ = json_rpc_cast<JSON_RPC_Request>(obj);
  // A non-request gets no answer; the check returns false with status still -1.
  LUMO_CHECK_JSON_RPC_REQUEST(request_ != nullptr, false);
  channel_ = JSON_RPC_Channel_var(sender);
  if (channel_.null()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Abort handling JSON-RPC request, requester has gone.\n")));
    return false;
  }
  // Built from the request and allocated without throwing, so running out of memory becomes an
  // internal-error reply.
  JSON_RPC_Response* response = new (std::nothrow) JSON_RPC_Response(*request_);
  if (response == nullptr) {
    errno = ENOMEM;
    return refuse(JSON_RPC_INTERNAL_ERROR, "Internal error, out of memory.");
  }
  response_ = JSON_RPC_Object_var(response);
  if (request_->params.type() != json_spirit::obj_type)
    return refuse(JSON_RPC_INVALID_PARAMS, params_message);
  return true;
}

int Request_Frame::reply(json_spirit::Value result)
{
  // Relies on a successful open, which made response_ a JSON_RPC_Response.
  static_cast<JSON_RPC_Response*>(response_.get())->result = std::move(result);
  return channel_->send(response_);
}

int Request_Frame::fail(int code, const char* message)
{
  return channel_->send_error(code, request_->id, message, json_spirit::Value::null);
}

bool Request_Frame::refuse(int code, const char* message)
{
  status_ = fail(code, message);
  return false;
}
