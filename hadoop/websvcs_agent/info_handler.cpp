#include "hadoop/websvcs_agent/info_handler.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "hadoop/websvcs_agent/agent_params.h"
#include "hadoop/websvcs_agent/agent_reply.h"
#include "hadoop/websvcs_agent/hadoop_info.h"
#include "json_spirit/extract.h"
#include "lumo/exported_factory.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_Hadoop_Info_Handler, JSON_RPC_Hadoop_Info_Handler)

JSON_RPC_Hadoop_Info_Handler::~JSON_RPC_Hadoop_Info_Handler() = default;

int JSON_RPC_Hadoop_Info_Handler::handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Request* request = hadoop::agent::request_of(obj);
  if (request == nullptr)
    return -1;
  const std::string* uuid = nullptr;
  const json_spirit::Array* namenodes = nullptr;
  const std::string* scope = nullptr;
  try {
    const json_spirit::Object& params = request->params.get_obj();  // throws when not an object
    json_spirit::extract_or_throw(params)("uuid", uuid)("namenodes", namenodes)("scope", scope,
                                                                                 json_spirit::FG_NOTHROW);
    hadoop::agent::check_plain_id("uuid", *uuid);
    hadoop::agent::check_namenode_uuids(*namenodes);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Invalid params on 'hadoop.info' request, error=%s.\n"), e.what()));
    return hadoop::agent::send_error(sender, *request, JSON_RPC_INVALID_PARAMS, "Invalid requests");
  }
  hadoop::agent::Hadoop_Info info(*uuid, *namenodes, scope);
  if (info.code() != 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("%s\n"), info.error()));
    return hadoop::agent::send_error(sender, *request, info.code(), info.error());
  }
  return hadoop::agent::send_result(sender, *request, json_spirit::Value(std::move(info.result())));
}
