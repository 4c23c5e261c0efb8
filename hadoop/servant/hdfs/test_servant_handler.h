#ifndef HADOOP_SERVANT_HDFS_TEST_SERVANT_HANDLER_H
#define HADOOP_SERVANT_HDFS_TEST_SERVANT_HANDLER_H

// "hadoop.servant.test": the operator's connection test of a cluster. The
// request's "method" names the test: "test_hdfs" (list "path" over
// WebHDFS; an empty directory fails), "test_hdfs_rpc" (list "path" over
// libhdfs; an empty directory passes) or "test_hive" (list the databases
// of every Hive service in "hives"; a service that is not a JSON object
// fails the test). A pass is answered {"code": 0}; a
// failure, or a method that names no test, with a JSON-RPC error.

#include "hadoop/common/test_servant_param.h"
#include "host/jsonrpc/json_rpc_handler.h"

namespace hive {
class List_Param;
}

namespace hadoop {

class Test_Servant_Handler : public JSON_RPC_Handler {
public:
  Test_Servant_Handler();
  ~Test_Servant_Handler() override;

  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  bool test_hdfs();
  bool test_hive();
  // True when the service lists at least one database.
  bool list_hive(const hive::List_Param& param);
  bool test_hdfs_rpc();

private:
  // The checks every servant makes of its params, the active NameNode's
  // authentication name and RPC port among them; false, logged, when one
  // fails.
  static bool params_pass_checks(const json_spirit::Object& params);

  Test_Servant_Param servant_param_;
};

}  // namespace hadoop

#endif
