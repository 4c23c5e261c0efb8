#ifndef HADOOP_WEBSVCS_AGENT_TEST_HANDLER_H
#define HADOOP_WEBSVCS_AGENT_TEST_HANDLER_H

// The connection test request: can the agent reach a cluster? Params are
// the cluster record ("uuid", "active_namenode", "namenodes", ...) with an
// optional "hives" array of Hive service records. The servant environment
// is built for the cluster, then up to three "hadoop.servant.test" calls
// run in parallel servants: "test_hdfs" (WebHDFS), "test_hive" (only with
// Hive records) and "test_hdfs_rpc" (libhdfs). The reply is
// {"success": true} when every test passed, else {"success": false}.
//
// Each request counts its own passed tests, so requests served at once by
// one handler never mix their answers. Params that are not an object,
// "hives" that is neither absent, null nor an array, a cluster or NameNode
// uuid that is not a plain id, or an environment that cannot be built or
// would not pass the servant's checks: -32602 with the standard text; tests
// that cannot be started: -32603. A Hive record that is not an object fails
// the Hive test in the servant.

#include <atomic>

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_thread_handler.h"

namespace hadoop {
class Servant_ENV;
}

class JSON_RPC_Hadoop_Test_Handler : public JSON_RPC_Thread_Handler {
public:
  ~JSON_RPC_Hadoop_Test_Handler() override;

  int handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj) override;

  // The scheduler's result function: a reply {"code": 0} counts in
  // `succeeded`; the task outcome is the reply's code (failed when the reply
  // is an error, not an object, or lacks "code").
  static int handle_result(JSON_RPC_Object_var reply, std::atomic<int>& succeeded);

  // The environment for the cluster record (the request's params); false,
  // logged, when it cannot be built or would be refused by the servant.
  static bool collect_env(const json_spirit::Object& cluster, hadoop::Servant_ENV& env);
};

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_Hadoop_Test_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hadoop_Test_Handler(void* handler);
}

#endif
