/*
 * get_servant_result branches on the reply's type. An error reply is logged with its code and
 * message and yields false. A response hands over its result object by swap. Any other type is
 * logged and yields false.
 */
#include "hadoop/websvcs_agent/servant_result.h"

#include <ace/Log_Msg.h>

#include "lumo/check.h"

namespace hadoop {

namespace {

bool take_error(const JSON_RPC_Object_var& reply)
{
  const JSON_RPC_Response_Error* err = json_rpc_cast<JSON_RPC_Response_Error>(reply);
  // Returns false when the cast gives null.
  LUMO_CHECK_NOT_NULL(err, false);
  // ACE_ERROR_RETURN logs and then returns false, so an error reply never fills the caller's
  // result.
  ACE_ERROR_RETURN((LM_ERROR, "Failed to exec in hadoop servant, errnum=%d, %s\n", err->code,
                    err->message.c_str()),
                   false);
}

bool take_result(const JSON_RPC_Object_var& reply, json_spirit::Object& result)
{
  JSON_RPC_Response* r = json_rpc_cast<JSON_RPC_Response>(reply);
  LUMO_CHECK_NOT_NULL(r, false);
  // A result that is not an object returns false before anything is swapped, leaving the caller's
  // object untouched.
  LUMO_CHECK_JSON_OBJECT(r->result, false);
  // This swaps rather than copies, so the reply now holds the caller's former content of result.
  result.swap(r->result.get_obj());
  return true;
}

}  // namespace

bool get_servant_result(JSON_RPC_Object_var reply, json_spirit::Object& result)
{
  const JSON_RPC_Object* resp = reply.get();
  LUMO_CHECK_NOT_NULL(resp, false);
  switch (resp->type()) {
    case JSON_RPC_Object::TYPE_RESPONSE_ERROR:
      return take_error(reply);
    case JSON_RPC_Object::TYPE_RESPONSE:
      return take_result(reply, result);
    default:
      ACE_ERROR_RETURN((LM_ERROR, "Unknown response type '%d' for hadoop JSON-RPC in servant.\n",
                        static_cast<int>(resp->type())),
                       false);
  }
}

}  // namespace hadoop
