/*
 * Serves the connection test. The cluster record is checked, then a servant environment is built
 * from the agent and the record. Up to three test tasks are queued on a Servant_Task_Scheduler
 * owned by this request. Activation is given the number queued, and each reply goes through
 * handle_result, which counts passes in a counter local to the request. After wait returns, the
 * test passed only when that count equals the number queued.
 */
#include "hadoop/websvcs_agent/test_handler.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <string>

#include "hadoop/common/agent/servant_helpers.h"
#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/common/servant_env_check.h"
#include "hadoop/common/test_servant_param.h"
#include "hadoop/websvcs_agent/agent_params.h"
#include "hadoop/websvcs_agent/agent_reply.h"
#include "hadoop/websvcs_agent/servant_result.h"
#include "host/servant/servant_task_scheduler.h"
#include "json_spirit/extract.h"
#include "json_spirit/json_spirit_helper.h"
#include "lumo/exported_factory.h"
#include "models/task/task_base.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_Hadoop_Test_Handler, JSON_RPC_Hadoop_Test_Handler)

using namespace hadoop::agent;

namespace {

// Queues the tests of the cluster: the WebHDFS test, the Hive test when
// there are Hive services, the RPC test. The number queued; -1 when one of
// them could not be queued (a test left out must not read as passed).
int enqueue_tests(Servant_Task_Scheduler& scheduler, const json_spirit::Object& cluster, hadoop::Servant_ENV env)
{
  // queued counts the tasks the scheduler took (enqueue_task returned 0), while tried counts every
  // attempt; the two differ as soon as one enqueue fails.
  int queued = 0;
  int tried = 0;
  hadoop::Test_Servant_Param param;
  param.method = "test_hdfs";
  // The environment and cluster are set once in param and reused by every later dump.
  param.env = std::move(env);
  param.cluster = cluster;
  ++tried;
  queued += scheduler.enqueue_task(param.dump(), "hdfs", 0, "test_hdfs", nullptr) == 0;
  const json_spirit::Array* hives = json_spirit::object_get_array(cluster, "hives");
  if (hives != nullptr && !hives->empty()) {
    param.method = "test_hive";
    // param keeps these Hive records, so the test_hdfs_rpc task dumped below carries them too.
    param.hives = *hives;
    ++tried;
    queued += scheduler.enqueue_task(param.dump(), "hive", 0, "test_hive", nullptr) == 0;
  } else {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Skip test hive.\n")));
  }
  param.method = "test_hdfs_rpc";
  ++tried;
  queued += scheduler.enqueue_task(param.dump(), "hdfs_rpc", 0, "test_hdfs_rpc", nullptr) == 0;
  // Example: with Hive records and the Hive enqueue failing, queued is 2 and tried is 3, so -1.
  // With no Hive records and both other tasks queued, the result is 2.
  return queued == tried ? queued : -1;
}

// "hives" is absent (or null), or a list: anything else is no way to name
// Hive services, and skipping the Hive test for it would pass a cluster
// whose Hive nobody tested.
bool hives_are_a_list(const json_spirit::Object& cluster)
{
  const json_spirit::Value* hives = json_spirit::object_get_value(cluster, "hives");
  // A null "hives" reads as no Hive services, just like an absent one.
  return hives == nullptr || hives->is_null() || hives->type() == json_spirit::array_type;
}

// The cluster argument is not read; every servant gets the same starter setup from the agent's
// servant conf.
bool init_servant(Servant& servant, const json_spirit::Object&)
{
  std::string const conf = hadoop_servant_conf();
  servant.reset("starter", conf.c_str(), nullptr, nullptr, "test hdfs_hive");
  servant.set_flags(0);
  servant.set_log_msg_callback(ACE_Log_Msg_Callback_var());
  return true;
}

}  // namespace

JSON_RPC_Hadoop_Test_Handler::~JSON_RPC_Hadoop_Test_Handler() = default;

int JSON_RPC_Hadoop_Test_Handler::handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Request* request = request_of(obj);
  if (request == nullptr)
    return -1;
  if (request->params.type() != json_spirit::obj_type)
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, nullptr);
  const json_spirit::Object& cluster = request->params.get_obj();
  if (!hives_are_a_list(cluster)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Refused connection test of cluster: \"hives\" is not a list.\n")));
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, nullptr);
  }

  Servant_Task_Scheduler scheduler("hadoop.servant.test", 1024);
  hadoop::Servant_ENV env;
  if (!collect_env(cluster, env)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to collect cluster info to setup env.\n")));
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, nullptr);
  }
  int const queued = enqueue_tests(scheduler, cluster, std::move(env));
  std::atomic<int> succeeded{0};
  // queued is either -1 or at least 2, so this test catches only a failed enqueue; a failed
  // activation gets the same reply.
  if (queued < 1 || !scheduler.activate(queued, init_servant,
                          [&succeeded](JSON_RPC_Object_var reply) { return handle_result(reply, succeeded); })) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to start the connection tests.\n")));
    return send_error(sender, *request, JSON_RPC_INTERNAL_ERROR, "Failed to start the connection tests.");
  }
  scheduler.wait();

  // A test whose reply failed or carried a non-success code is not counted, so any such test makes
  // passed false.
  bool const passed = succeeded.load() == queued;
  if (passed)
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Test hdfs and hive successfully.\n")));
  else
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to test hdfs or hive.\n")));
  // A failed test is still answered as a result with "success" false, not as a JSON-RPC error.
  return send_result(sender, *request, json_spirit::Object{{"success", passed}});
}

int JSON_RPC_Hadoop_Test_Handler::handle_result(JSON_RPC_Object_var reply, std::atomic<int>& succeeded)
{
  json_spirit::Object result;
  // get_servant_result has already logged the reason; the task is marked failed.
  if (!hadoop::get_servant_result(reply, result))
    return Task_Base::CODE_FAILED;
  // A reply without "code" reads as failed, so it is never counted as a pass.
  auto const code = json_spirit::object_get_or_default<Task_Base::Error>(result, "code", Task_Base::CODE_FAILED);
  if (code == Task_Base::CODE_SUCCESS)
    ++succeeded;
  return code;
}

bool JSON_RPC_Hadoop_Test_Handler::collect_env(const json_spirit::Object& cluster, hadoop::Servant_ENV& env)
{
  try {
    // Both uuids name directories of Kerberos files, here and in the servant.
    const json_spirit::Object& active = json_spirit::object_get_object_or_throw(cluster, "active_namenode");
    check_plain_id("uuid", json_spirit::object_get_str_or_throw(cluster, "uuid"));
    check_plain_id("active_namenode.uuid", json_spirit::object_get_str_or_throw(active, "uuid"));
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Refused connection test of cluster: %s.\n"), e.what()));
    return false;
  }
  env.collect_from_agent();
  // A failure here returns false without a log line of its own.
  if (!env.collect_from_cluster_info(cluster, 60))
    return false;
  std::string why;
  // check_servant_env puts its reason for refusing into why, which is logged before false is
  // returned.
  if (!hadoop::check_servant_env(env, why))
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Refused servant environment: %s.\n"), why.c_str()), false);
  return true;
}
