/*
 * Builds servant requests, calls an installed servant through the program starter with its
 * per-name configuration, and unpacks the reply. Allocation is kept apart from the call so callers
 * can tell no memory from no reply. take_servant_reply moves the result, data and message out of
 * the reply instead of copying them.
 */
#include "host/servant/installed_servant.h"

#include <cerrno>
#include <new>
#include <utility>

#include "host/conf/path_conf.h"
#include "host/servant/servant.h"

JSON_RPC_Object_var make_servant_request(const char* method, const json_spirit::Value& params)
{
  // Allocated without throwing, so a failure comes back as null with errno ENOMEM.
  JSON_RPC_Request* request = new (std::nothrow) JSON_RPC_Request();
  if (request == nullptr) {
    errno = ENOMEM;
    return JSON_RPC_Object_var();
  }
  JSON_RPC_Object_var req(request);
  request->method = method;
  request->params = params;
  return req;
}

JSON_RPC_Object_var call_installed_servant(const char* name, const JSON_RPC_Object_var& request,
                                           ACE_Log_Msg_Callback_var log_msg_callback)
{
  std::string const conf = installed_servant_conf(name);
  // One Servant serves one call, and the log callback is moved into it.
  Servant servant("starter", conf.c_str(), nullptr, nullptr, name, std::move(log_msg_callback), 1);
  return servant.call(request);
}

std::string installed_servant_conf(const char* name)
{
  return Path_Conf("/etc/opt/kelvora/vantrel3/$COMPONENT/servant", name, false, "svc.conf", 0750).str();
}

Servant_Outcome take_servant_reply(JSON_RPC_Object* reply, json_spirit::Value& value, std::string& message)
{
  if (reply == nullptr)
    return Servant_Outcome::NO_REPLY;
  switch (reply->type()) {
    case JSON_RPC_Object::TYPE_RESPONSE:
      // The static_cast relies on type() matching the object's class; the move leaves the reply's
      // result emptied.
      value = std::move(static_cast<JSON_RPC_Response*>(reply)->result);
      return Servant_Outcome::RESULT;
    case JSON_RPC_Object::TYPE_RESPONSE_ERROR: {
      auto* error = static_cast<JSON_RPC_Response_Error*>(reply);
      value = std::move(error->data);
      message = std::move(error->message);
      return Servant_Outcome::ERROR_REPLY;
    }
    default:
      return Servant_Outcome::NO_REPLY;
  }
}
