#include "hadoop/websvcs_agent/servant_result.h"

#include <ace/Log_Msg.h>

bool get_servant_result(JSON_RPC_Object_var resp, json_spirit::Object& result)
{
  if (resp.get() == nullptr)
    return false;
  if (auto* err = json_rpc_cast<JSON_RPC_Response_Error>(resp))
    ACE_ERROR_RETURN((LM_ERROR, "Failed to exec in hadoop servant, errnum=%d, %s\n", err->code, err->message.c_str()),
                     false);
  auto* r = json_rpc_cast<JSON_RPC_Response>(resp);
  if (r == nullptr || r->result.type() != json_spirit::obj_type)
    return false;
  std::swap(result, r->result.get_obj());
  return true;
}
