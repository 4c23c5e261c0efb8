#include "hadoop/common/agent/servant_helpers.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <new>

#include "host/conf/path_conf.h"
#include "host/jsonrpc/json_rpc_object.h"
#include "host/servant/servant.h"
#include "lumo/check.h"

bool execute_hadoop_servant(const char* method, const json_spirit::Object& params, json_spirit::Value& result,
                            ACE_Log_Msg_Callback_var log_msg_callback)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(method, false);
  JSON_RPC_Request* request = new (std::nothrow) JSON_RPC_Request();
  if (request == nullptr) {
    errno = ENOMEM;
    return false;
  }
  JSON_RPC_Object_var req(request);
  request->method = method;
  request->params = json_spirit::Value(params);

  std::string const conf = hadoop_servant_conf();
  JSON_RPC_Object_var reply;
  {
    Servant servant("starter", conf.c_str(), nullptr, nullptr, "hadoop", log_msg_callback, 1);
    reply = servant.call(req);
  }
  JSON_RPC_Object* res = reply.get();
  LUMO_CHECK_NOT_NULL(res, false);
  switch (res->type()) {
    case JSON_RPC_Object::TYPE_RESPONSE_ERROR: {
      auto* error = static_cast<JSON_RPC_Response_Error*>(res);
      result = std::move(error->data);
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute '%s', response message: %s.\n"), method,
                 error->message.c_str()));
      return false;
    }
    case JSON_RPC_Object::TYPE_RESPONSE:
      result = std::move(static_cast<JSON_RPC_Response*>(res)->result);
      return true;
    default:
      ACE_ERROR((LM_ERROR, ACE_TEXT("Unexpected hadoop servant response type = %d.\n"),
                 static_cast<int>(res->type())));
      return false;
  }
}

std::string hadoop_servant_conf()
{
  return Path_Conf("/etc/opt/kelvora/vantrel3/$COMPONENT/servant", "hadoop", false, "svc.conf", 0750).str();
}
