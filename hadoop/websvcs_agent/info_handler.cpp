/*
 * Serves "hadoop.info". The params are read and checked first, then a Hadoop_Info built from them
 * does the whole query in its constructor. Its outcome goes back either as a JSON-RPC error with
 * its code and text, or as a result object. Unreadable params are logged and refused before any
 * NameNode is contacted.
 */
#include "hadoop/websvcs_agent/info_handler.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "hadoop/websvcs_agent/agent_params.h"
#include "hadoop/websvcs_agent/agent_reply.h"
#include "hadoop/websvcs_agent/hadoop_info.h"
#include "lumo/exported_factory.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_Hadoop_Info_Handler, JSON_RPC_Hadoop_Info_Handler)

JSON_RPC_Hadoop_Info_Handler::~JSON_RPC_Hadoop_Info_Handler() = default;

int JSON_RPC_Hadoop_Info_Handler::handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Request* request = hadoop::agent::request_of(obj);
  if (request == nullptr)
    return -1;
  hadoop::agent::Info_Request params;
  try {
    hadoop::agent::read_info_request(request->params, params);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Invalid params on 'hadoop.info' request, error=%s.\n"), e.what()));
    return hadoop::agent::send_error(sender, *request, JSON_RPC_INVALID_PARAMS, "Invalid requests");
  }
  // The uuid and the NameNode array are borrowed by info, which lives only inside this call; a
  // null scope means the detailed reply.
  hadoop::agent::Hadoop_Info info(*params.uuid, *params.namenodes, params.scope);
  if (info.code() != 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("%s\n"), info.error()));
    return hadoop::agent::send_error(sender, *request, info.code(), info.error());
  }
  // The result object is moved out of info, which is not read again after this.
  return hadoop::agent::send_result(sender, *request, json_spirit::Value(std::move(info.result())));
}
