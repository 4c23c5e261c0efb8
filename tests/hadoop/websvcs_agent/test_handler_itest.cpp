// One connection-test handler serving two requests at once, in this
// process, with the real servant: each request counts its own tests, so a
// passing and a failing cluster are answered each as it stands.

#include <gtest/gtest.h>

#include "hadoop/websvcs_agent/test_handler.h"
#include "testing/hive/hive_peers.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/hadoop/websvcs_agent/management_agent.h"
#include "tests/support/json_rpc_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

TEST(Test_Handler, ConcurrentRequestsOnOneHandlerKeepTheirOwnCounts)
{
  fs_test::FS_Cluster fs;
  fs.cluster().write_file("/data/f", "x");
  test_peers::Hive_Peers hive;
  hive_test::Agent_Env hive_env(hive.hive_home());
  hive.add_database("sales", "hdfs://ns1/warehouse/sales.db", {"orders"});
  hive.require_password("hive-pw");
  mgmt_e2e::Management_Agent agent;
  mgmt_e2e::In_Process_Host host(agent.backupd());

  Object good = fs.record();
  good["hives"] = Array{hive_test::direct_record("hive", "hive-pw").dump()};
  Object bad = fs.record();
  bad["hives"] = Array{hive_test::direct_record("hive", "wrong").dump()};

  JSON_RPC_Hadoop_Test_Handler handler;
  for (int round = 0; round < 2; ++round) {
    test_support::Capture_Channel passing;
    test_support::Capture_Channel failing;
    EXPECT_EQ(handler.handle(passing.weak(), test_support::make_request("hadoop.test", Value(good))), 0);
    EXPECT_EQ(handler.handle(failing.weak(), test_support::make_request("hadoop.test", Value(bad))), 0);
    ASSERT_EQ(handler.wait(), 0);
    EXPECT_EQ(passing.result(), Value(Object{{"success", true}})) << round;
    EXPECT_EQ(failing.result(), Value(Object{{"success", false}})) << round;
  }
}

}  // namespace
