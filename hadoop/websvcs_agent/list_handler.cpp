/*
 * Serves the browse request. An optional "resource_uuid" picks an instance whose ext type routes
 * the request to the HDFS, Hive or HBase listing. Each listing takes only its allowed keys from
 * the params, adds the records it needs (agent env, cluster, Hive or HBase info) and calls one
 * method of the "hadoop" servant. The servant's value, when of the expected kind, becomes the
 * response's result. The response is made once up front and passed down, so each branch only fills
 * and sends it.
 */
#include "hadoop/websvcs_agent/list_handler.h"

#include <ace/Log_Msg.h>

#include "hadoop/common/agent/servant_helpers.h"
#include "hadoop/common/hadoop_instance.h"
#include "hadoop/common/hadoop_query.h"
#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/common/hive/base_param.h"
#include "hadoop/common/servant_env_check.h"
#include "hadoop/websvcs_agent/agent_reply.h"
#include "hadoop/websvcs_agent/browse_keys.h"
#include "lumo/check.h"
#include "lumo/exported_factory.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_Hadoop_List_Handler, JSON_RPC_Hadoop_List_Handler)

using namespace hadoop::agent;

namespace {

// One text for every servant failure, whichever listing made the call.
const char SERVANT_FAILED[] = "Failed to execute hadoop servant.";

// The text under `key`, null when absent; false when it is of another kind.
bool optional_text(const json_spirit::Object& params, const char* key, const std::string*& text)
{
  const json_spirit::Value* value = json_spirit::object_get_value(params, key);
  // The pointer points into params, so it is valid only as long as the request's params live.
  text = value != nullptr && value->type() == json_spirit::str_type ? &value->get_str() : nullptr;
  // Example: an absent key gives true with null, a string gives true with a pointer, and a number
  // gives false with null, which callers answer with -32602.
  return value == nullptr || text != nullptr;
}

// Calls `method` with `params`; the result into `result`, which must be of
// kind `type`.
bool call_servant(const char* method, const json_spirit::Object& params, json_spirit::Value_type type,
                  json_spirit::Value& result)
{
  // A call that succeeds but yields another kind of value, such as an object where an array is
  // expected, also returns false, so callers need only one error text for both.
  return execute_hadoop_servant(method, params, result, ACE_Log_Msg_Callback_var()) && result.type() == type;
}

}  // namespace

JSON_RPC_Hadoop_List_Handler::~JSON_RPC_Hadoop_List_Handler() = default;

int JSON_RPC_Hadoop_List_Handler::handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Request* request = request_of(obj);
  if (request == nullptr)
    return -1;
  if (request->params.type() != json_spirit::obj_type)
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, nullptr);
  JSON_RPC_Object_var response = make_response(*request);
  // The listings below write into this response's result, so they are reached only with a made
  // response.
  if (response.get() == nullptr)
    return send_response(sender, *request, response);

  const std::string* resource_uuid = nullptr;
  if (!optional_text(request->params.get_obj(), "resource_uuid", resource_uuid))
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, nullptr);
  Hadoop_Instance instance;
  // Without resource_uuid the instance stays default-built and is never looked up; with one, a
  // failed lookup is an internal error, not a bad param.
  if (resource_uuid != nullptr && !get_hadoop_instance(*resource_uuid, instance))
    return send_error(sender, *request, JSON_RPC_INTERNAL_ERROR, "Failed to get hadoop instance from resource.");
  // No resource and an instance without an ext type both fall back to the HDFS listing.
  const std::string* kind = resource_uuid != nullptr ? instance.extract_ext_type() : nullptr;
  if (kind == nullptr)
    return list_hdfs(sender, *request, response);
  if (*kind == "hive")
    return list_hive(sender, *request, instance, response);
  if (*kind == "hbase")
    return list_hbase(sender, *request, instance, response);
  // Any ext type other than "hive" or "hbase" is an internal error; the value is logged through
  // shown_in_log.
  ACE_ERROR((LM_ERROR, ACE_TEXT("Unexpected instance ext type '%s'.\n"), hadoop::shown_in_log(*kind).c_str()));
  return send_error(sender, *request, JSON_RPC_INTERNAL_ERROR, "Unexpected instance ext type.");
}

bool JSON_RPC_Hadoop_List_Handler::collect_hdfs_params(const json_spirit::Object& params,
                                                       json_spirit::Object& forwarded) const
{
  hadoop::Servant_ENV env;
  // The environment comes from the agent itself, not from the request.
  env.collect_from_agent();
  forwarded["env"] = env.dump();
  const std::string* host_uuid = json_spirit::object_get_str(params, "host_uuid");
  // A missing host_uuid returns false here, which list_hdfs answers with -32603 even though the
  // browse keys were already accepted.
  LUMO_CHECK_NOT_NULL(host_uuid, false);
  json_spirit::Object cluster;
  bool const found = get_hadoop_cluster_info(*host_uuid, cluster);
  // The cluster object is stored even when the lookup failed; only the return value tells the
  // caller whether to go on.
  forwarded["cluster"] = std::move(cluster);
  return found;
}

bool JSON_RPC_Hadoop_List_Handler::collect_hive_params(const Hadoop_Instance& instance,
                                                       const json_spirit::Object& params,
                                                       hive::List_Param& param) const
{
  const std::string* hive_uuid = instance.extract_hive_uuid();
  LUMO_CHECK_NOT_NULL(hive_uuid, false);
  // The database is copied only when it is text; list_hive has already refused any other kind, and
  // an absent key leaves param.database untouched.
  if (const std::string* database = json_spirit::object_get_str(params, "database"))
    param.database = *database;
  param.env.collect_from_agent();
  return get_hive_info(*hive_uuid, param.info);
}

bool JSON_RPC_Hadoop_List_Handler::collect_hbase_params(const Hadoop_Instance& instance,
                                                        json_spirit::Object& forwarded) const
{
  const std::string* hbase_uuid = instance.extract_hbase_uuid();
  LUMO_CHECK_NOT_NULL(hbase_uuid, false);
  json_spirit::Object info;
  // As for HDFS, the info object is stored whether or not it was found, and the flag decides.
  bool const found = get_hbase_info(*hbase_uuid, info);
  forwarded["info"] = std::move(info);
  return found;
}

int JSON_RPC_Hadoop_List_Handler::list_hdfs(JSON_RPC_Channel_var& sender, const JSON_RPC_Request& request,
                                            JSON_RPC_Object_var& response) const
{
  const json_spirit::Object& params = request.params.get_obj();
  json_spirit::Object forwarded;
  // take_hdfs_browse_keys returns null when it accepts the keys, or the text to refuse them with;
  // it runs before any record is fetched.
  if (const char* refused = take_hdfs_browse_keys(params, forwarded))
    return send_error(sender, request, JSON_RPC_INVALID_PARAMS, refused);
  if (!collect_hdfs_params(params, forwarded))
    return send_error(sender, request, JSON_RPC_INTERNAL_ERROR, "Failed to collect HDFS params.");
  json_spirit::Value files;
  // "hadoop.fs" must answer with an array, which is then wrapped under "files".
  if (!call_servant("hadoop.fs", forwarded, json_spirit::array_type, files))
    return send_error(sender, request, JSON_RPC_INTERNAL_ERROR, SERVANT_FAILED);
  result_of(response) = json_spirit::Object{{"files", std::move(files)}};
  return send_response(sender, request, response);
}

int JSON_RPC_Hadoop_List_Handler::list_hive(JSON_RPC_Channel_var& sender, const JSON_RPC_Request& request,
                                            const Hadoop_Instance& instance, JSON_RPC_Object_var& response) const
{
  const json_spirit::Object& params = request.params.get_obj();
  const std::string* database = nullptr;
  // Only the kind of "database" is checked here; the value itself is copied in
  // collect_hive_params.
  if (!optional_text(params, "database", database))
    return send_error(sender, request, JSON_RPC_INVALID_PARAMS, nullptr);
  hive::List_Param param;
  if (!collect_hive_params(instance, params, param))
    return send_error(sender, request, JSON_RPC_INTERNAL_ERROR, "Failed to collect Hive params.");
  // The servant writes straight into the response's result, which must come back as an object.
  if (!call_servant("hadoop.hive.list", param.dump(), json_spirit::obj_type, result_of(response)))
    return send_error(sender, request, JSON_RPC_INTERNAL_ERROR, SERVANT_FAILED);
  return send_response(sender, request, response);
}

int JSON_RPC_Hadoop_List_Handler::list_hbase(JSON_RPC_Channel_var& sender, const JSON_RPC_Request& request,
                                             const Hadoop_Instance& instance, JSON_RPC_Object_var& response) const
{
  json_spirit::Object forwarded;
  // HBase keys are filtered and refused by take_hbase_browse_keys, just as HDFS keys are; Hive
  // checks only its "database".
  if (const char* refused = take_hbase_browse_keys(request.params.get_obj(), forwarded))
    return send_error(sender, request, JSON_RPC_INVALID_PARAMS, refused);
  if (!collect_hbase_params(instance, forwarded))
    return send_error(sender, request, JSON_RPC_INTERNAL_ERROR, "Failed to collect HBase params.");
  if (!call_servant("hadoop.hbase.list", forwarded, json_spirit::obj_type, result_of(response)))
    return send_error(sender, request, JSON_RPC_INTERNAL_ERROR, SERVANT_FAILED);
  return send_response(sender, request, response);
}
