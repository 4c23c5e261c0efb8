/*
 * Runs connection tests for a cluster. handle_object checks and loads the parameters into
 * servant_param_, applies their environment, and dispatches on the "method" field to test_hdfs,
 * test_hive or test_hdfs_rpc. The WebHDFS and Hive tests pass only when their listing returns
 * something. The RPC test passes on the result of reading the path's directory entries through an
 * HDFS backup callback. A pass replies {"code": 0}, a failed test gets JSON_RPC_INTERNAL_ERROR,
 * and bad or unknown parameters get JSON_RPC_INVALID_PARAMS.
 */
#include "hadoop/servant/hdfs/test_servant_handler.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <exception>
#include <new>

#include "hadoop/common/cluster_info.h"
#include "hadoop/common/hdfs_manager.h"
#include "hadoop/common/hive/base_param.h"
#include "hadoop/hive_client/hive_client_factory.h"
#include "hadoop/servant/hdfs/hdfs_backup_callback.h"
#include "hadoop/servant/request_checks.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"
#include "lumo/exported_factory.h"

typedef hadoop::Test_Servant_Handler Hadoop_Test_Servant_Handler;

LUMO_JSON_RPC_HANDLER_FACTORY(Hadoop_Test_Servant_Handler, Hadoop_Test_Servant_Handler)

namespace hadoop {

Test_Servant_Handler::Test_Servant_Handler() = default;
Test_Servant_Handler::~Test_Servant_Handler() = default;

int Test_Servant_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Channel_var channel(sender);
  if (channel.null()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Abort handling JSON-RPC request, requester has gone.\n")));
    return -1;
  }
  JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  LUMO_CHECK_JSON_RPC_REQUEST(request != nullptr, -1);
  JSON_RPC_Response* response = new (std::nothrow) JSON_RPC_Response(*request);
  if (response == nullptr) {
    errno = ENOMEM;
    // Unlike the restore handler, running out of memory here still sends an error reply.
    return channel->send_error(JSON_RPC_INTERNAL_ERROR, request->id, "Internal error, out of memory.",
                               json_spirit::Value::null);
  }
  JSON_RPC_Object_var reply(response);
  if (request->params.type() != json_spirit::obj_type)
    return channel->send_error(JSON_RPC_INVALID_PARAMS, request->id, "Invalid params: params type must be object.",
                               json_spirit::Value::null);
  // The checks run on the raw object before load, and params_pass_checks catches their throws.
  // Either failure replies with a null message.
  if (!params_pass_checks(request->params.get_obj()) ||
      !servant_param_.load(json_spirit::Value(request->params.get_obj()))) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load params.\n")));
    return channel->send_error(JSON_RPC_INVALID_PARAMS, request->id, nullptr, json_spirit::Value::null);
  }
  // The environment is applied before dispatch, so it is applied for an unknown method as well.
  servant_param_.env.set_servant_env();

  const std::string& method = servant_param_.method;
  if (method == "test_hdfs") {
    if (!test_hdfs())
      return channel->send_error(JSON_RPC_INTERNAL_ERROR, request->id, "Failed to test HDFS.",
                                 json_spirit::Value::null);
  } else if (method == "test_hive") {
    if (!test_hive())
      return channel->send_error(JSON_RPC_INTERNAL_ERROR, request->id, "Failed to test Hive.",
                                 json_spirit::Value::null);
  } else if (method == "test_hdfs_rpc") {
    if (!test_hdfs_rpc())
      return channel->send_error(JSON_RPC_INTERNAL_ERROR, request->id, "Failed to test HDFS RPC connection.",
                                 json_spirit::Value::null);
  } else {
    // A test nobody ran must not read as a pass.
    ACE_ERROR((LM_ERROR, ACE_TEXT("Unknown connection test '%C'.\n"), method.c_str()));
    return channel->send_error(JSON_RPC_INVALID_PARAMS, request->id, "Invalid params: unknown test method.",
                               json_spirit::Value::null);
  }
  json_spirit::Object result;
  result["code"] = 0;
  response->result = std::move(result);
  return channel->send(reply);
}

bool Test_Servant_Handler::params_pass_checks(const json_spirit::Object& params)
{
  try {
    check_no_nul(params);
    check_optional_types(params, {{"hives", json_spirit::array_type}, {"path", json_spirit::str_type}});
    // The active NameNode names the endpoint and the authentication the
    // tests use; a key it lacks is the test's own failure.
    const json_spirit::Object* cluster = json_spirit::object_get_object(params, "cluster");
    const json_spirit::Object* active =
      cluster == nullptr ? nullptr : json_spirit::object_get_object(*cluster, "active_namenode");
    // auth and hdfs_rpc_api_port are validated only when present. The extracted values are
    // discarded, and only a throw counts.
    if (active != nullptr && active->count("auth") != 0)
      extract_auth_name(*active, "auth");
    if (active != nullptr && active->count("hdfs_rpc_api_port") != 0)
      extract_namenode_port(*active, "hdfs_rpc_api_port");
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to check params, error=%C.\n"), e.what()));
    return false;
  }
  return true;
}

bool Test_Servant_Handler::test_hdfs()
{
  HDFS_Manager mgr;
  if (!mgr.init(servant_param_.cluster)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init HDFS_Manager.\n")));
    return false;
  }
  HDFS_Manager::Path_Entries entries;
  if (!mgr.ls(servant_param_.path.c_str(), entries)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to list WebHDFS.\n")));
    return false;
  }
  // An empty listing fails the test even though the call itself worked.
  return !entries.empty();
}

bool Test_Servant_Handler::test_hive()
{
  // One record for every service: keys a later service lacks keep the
  // earlier one's values.
  hive::List_Param param;
  // An empty hives list passes without contacting any service.
  for (const json_spirit::Value& service : servant_param_.hives) {
    // Skipping it would pass a service nobody tested.
    if (service.type() != json_spirit::obj_type) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("A Hive service of the test is not a JSON object.\n")));
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Hive_Info.\n")));
      return false;
    }
    if (!param.info.load(service)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Hive_Info.\n")));
      return false;
    }
    // Each service is listed as soon as it loads, and the first failure stops the loop.
    if (!list_hive(param)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to list databases of Hive.\n")));
      return false;
    }
  }
  return true;
}

bool Test_Servant_Handler::list_hive(const hive::List_Param& param)
{
  std::unique_ptr<hive::Hive_Client> owned =
      hive::Hive_Client_Factory::create(param.client_type, param.info, KRB5_GSS_Initiator::KRB5_Options());
  hive::Hive_Client* const client = owned.get();
  // A null client from the factory fails the test.
  LUMO_CHECK_NOT_NULL(client, false);
  std::vector<std::string> names;
  if (!client->show_databases(names)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to show databases.\n")));
    return false;
  }
  // An empty database list fails the test.
  return !names.empty();
}

bool Test_Servant_Handler::test_hdfs_rpc()
{
  Cluster_Info info;
  try {
    const json_spirit::Object* active = nullptr;
    // The cluster uuid and active_namenode are required, and so are all six fields read from
    // active_namenode; a missing one fails the test.
    json_spirit::extract_or_throw(servant_param_.cluster)("uuid", info.uuid)("active_namenode", active);
    json_spirit::extract_or_throw(*active)("auth", info.auth)("uuid", info.namenode_uuid)(
      "hdfs_host", info.act_hdfs_host)("hdfs_rpc_api_port", info.act_hdfs_rpc_api_port)("hdfs_user", info.hdfs_user)(
      "extended_attrs", info.extended_attrs);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to extract Cluster_Info, error=%C.\n"), e.what()));
    return false;
  }
  // Built with a null second argument, an empty snapshot manager and false; only read_dirs is
  // used.
  HDFS_Backup_Callback_Factory factory(info, nullptr, HDFS_Snapshot_Manager_var(), false);
  MTF::IBackup_Callback_var cb = factory.make();
  MTF::IBackup_Callback* const callback = cb.get();
  LUMO_CHECK_NOT_NULL(callback, false);
  Directory_Entry_List entries;
  // Unlike the other tests, an empty directory passes: only read_dirs' own result counts.
  return callback->read_dirs(servant_param_.path.c_str(), entries);
}

}  // namespace hadoop
