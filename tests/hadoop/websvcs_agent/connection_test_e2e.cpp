// The connection test request ("hadoop.test") through `agent request`:
// the WebHDFS, Hive and RPC tests run in parallel servants against the
// NameNode HTTP peer, libfakehdfs and the beeline peer, and the reply says
// whether all of them passed.

#include <gtest/gtest.h>

#include <thread>

#include "testing/hive/hive_peers.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/hadoop/websvcs_agent/management_agent.h"

using agent_test::Agent_Run;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

const Value PASSED(Object{{"success", true}});
const Value FAILED(Object{{"success", false}});

class Connection_Test : public ::testing::Test {
protected:
  Connection_Test() : hive_env_(hive_.hive_home())
  {
    fs_.cluster().write_file("/data/f", "x");
    hive_.add_database("sales", "hdfs://ns1/warehouse/sales.db", {"orders"});
    hive_.require_password("hive-pw");
  }

  // The cluster record with Hive services whose passwords are `passwords`.
  Object cluster(const std::vector<std::string>& passwords = {}) const
  {
    Object record = fs_.record();
    Array hives;
    for (const auto& password : passwords)
      hives.push_back(hive_test::direct_record("hive", password).dump());
    if (!passwords.empty())
      record["hives"] = hives;
    return record;
  }

  Agent_Run test(const Object& params) { return agent_.request("hadoop.test", Value(params)); }

  fs_test::FS_Cluster fs_;
  test_peers::Hive_Peers hive_;
  hive_test::Agent_Env hive_env_;
  mgmt_e2e::Management_Agent agent_;
};

TEST_F(Connection_Test, EveryTestMustPass)
{
  Agent_Run run = test(cluster());
  EXPECT_EQ(run.out, PASSED) << run.err;
  EXPECT_TRUE(run.logged("Skip test hive."));
  EXPECT_TRUE(hive_.invocations().empty());

  run = test(cluster({"hive-pw"}));
  EXPECT_EQ(run.out, PASSED) << run.err;
  EXPECT_FALSE(hive_.invocations().empty());

  // The Hive test fails, both HDFS tests pass: not a pass.
  run = test(cluster({"wrong"}));
  EXPECT_EQ(run.exit, 0);
  EXPECT_EQ(run.out, FAILED) << run.err;
  EXPECT_TRUE(run.logged("Failed to test hdfs or hive."));

  // Every request counts from nothing again.
  run = test(cluster());
  EXPECT_EQ(run.out, PASSED) << run.err;
}

TEST_F(Connection_Test, TwoRequestsAtOnceAreAnsweredEachOnItsOwn)
{
  Agent_Run good;
  Agent_Run bad;
  std::thread first([&] { good = test(cluster({"hive-pw"})); });
  std::thread second([&] { bad = test(cluster({"wrong"})); });
  first.join();
  second.join();
  EXPECT_EQ(good.out, PASSED) << good.err;
  EXPECT_EQ(bad.out, FAILED) << bad.err;
}

// Hive services given in a form that names none must not let the Hive test
// be skipped: "hives" that is not a list is refused, and a service that is
// not a record fails the test.
TEST_F(Connection_Test, HivesThatNameNoServiceNeverPass)
{
  Value const good = hive_test::direct_record("hive", "hive-pw").dump();
  struct Case {
    const char* name;
    Value hives;
    bool refused;
  } const cases[] = {
    {"a string", Value("hive"), true},
    {"an object", Value(Object()), true},
    {"a number in the list", Value(Array{Value(7)}), false},
    {"null in the list", Value(Array{Value()}), false},
    {"a good service and a number", Value(Array{good, Value(7)}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object record = cluster();
    record["hives"] = c.hives;
    Agent_Run run = test(record);
    if (c.refused) {
      ASSERT_EQ(run.out.type(), json_spirit::obj_type) << run.err;
      EXPECT_EQ(run.out.get_obj().at("code"), Value(-32602)) << run.err;
      EXPECT_TRUE(run.logged("\"hives\" is not a list")) << run.err;
    } else {
      EXPECT_EQ(run.out, FAILED) << run.err;
      EXPECT_TRUE(run.logged("Failed to test hdfs or hive.")) << run.err;
    }
    EXPECT_FALSE(run.logged("Skip test hive.")) << run.err;
  }
}

TEST_F(Connection_Test, AClusterThatCannotBeDescribedStartsNoServant)
{
  Object record = cluster({"hive-pw"});
  record.erase("active_namenode");
  Agent_Run run = test(record);
  EXPECT_EQ(run.out.get_obj().at("code"), Value(-32602)) << run.err;
  EXPECT_TRUE(run.logged("Failed to collect cluster info to setup env."));
  EXPECT_TRUE(hive_.invocations().empty());

  record = cluster();
  record["uuid"] = "../elsewhere";
  run = test(record);
  EXPECT_EQ(run.out.get_obj().at("code"), Value(-32602)) << run.err;

  fs_.cluster().set_state("nn1", "down");
  fs_.cluster().set_state("nn2", "down");
  run = test(cluster());
  EXPECT_EQ(run.out, FAILED) << run.err;
}

}  // namespace
