/*
 * Wraps one JSON-RPC exchange with the installed "hadoop" servant: a request is built from a
 * method and params, sent, and its reply sorted into result, error or neither. The "hadoop.fs"
 * helpers build params and issue rm on top of it.
 */
#include "hadoop/common/agent/servant_helpers.h"

#include <ace/Log_Msg.h>

#include <string>
#include <utility>

#include "host/servant/installed_servant.h"
#include "lumo/check.h"

bool execute_hadoop_servant(const char* method, const json_spirit::Object& params, json_spirit::Value& result,
                            ACE_Log_Msg_Callback_var log_msg_callback)
{
  // A null or empty method returns false before any request is built.
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(method, false);
  JSON_RPC_Object_var request = make_servant_request(method, json_spirit::Value(params));
  if (request.get() == nullptr)
    return false;  // errno ENOMEM; nothing was sent
  JSON_RPC_Object_var reply = call_installed_servant("hadoop", request, std::move(log_msg_callback));
  JSON_RPC_Object* res = reply.get();
  LUMO_CHECK_NOT_NULL(res, false);
  std::string message;
  // On ERROR_REPLY the servant's text comes back in message for the log line.
  switch (take_servant_reply(res, result, message)) {
    case Servant_Outcome::RESULT:
      return true;
    case Servant_Outcome::ERROR_REPLY:
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute '%s', response message: %s.\n"), method, message.c_str()));
      return false;
    case Servant_Outcome::NO_REPLY:
      // No usable reply leaves the switch and is logged with the reply's type.
      break;
  }
  ACE_ERROR((LM_ERROR, ACE_TEXT("Unexpected hadoop servant response type = %d.\n"),
             static_cast<int>(res->type())));
  return false;
}

std::string hadoop_servant_conf()
{
  return installed_servant_conf("hadoop");
}

json_spirit::Object hadoop_fs_params(const json_spirit::Object& cluster, const json_spirit::Object& env,
                                     const char* op, const std::string& path)
{
  return json_spirit::Object{{"cluster", cluster}, {"env", env}, {"op", op}, {"path", path}};
}

bool remove_hdfs_path(const json_spirit::Object& cluster, const json_spirit::Object& env, const std::string& path,
                      ACE_Log_Msg_Callback_var log_msg_callback)
{
  json_spirit::Value reply;
  // The servant's reply value is dropped; only whether it succeeded is returned.
  return execute_hadoop_servant("hadoop.fs", hadoop_fs_params(cluster, env, "rm", path), reply,
                                std::move(log_msg_callback));
}
