// "hadoop.servant.test" in-process against the NameNode HTTP peer and the
// fake cluster: the WebHDFS and RPC tests on a populated, an empty and a
// down cluster, the Hive test of a service that cannot be read, and bad requests.

#include <gtest/gtest.h>

#include "hadoop/common/hive/base_param.h"
#include "hadoop/servant/hdfs/test_servant_handler.h"
#include "tests/hadoop/hdfs_client/fake_hdfs_fixture.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class Test_Servant_Peer : public ::testing::Test {
protected:
  // SetUp runs before every test body, and ASSERT_TRUE there ends the test when the fake libhdfs
  // cannot be loaded, so no test below runs its requests without it.
  void SetUp() override { ASSERT_TRUE(hdfs_client_test::load_fake_libhdfs()); }

  // Builds the params the handler loads (method, path, the fake cluster's record, Hive services
  // and env) and clears the capture channel first, so error_code, error_message and result read
  // afterwards belong to this request alone.
  int handle(const std::string& method, const std::string& path, const Array& hives = Array())
  {
    Object p{{"method", method}, {"path", path}, {"cluster", fs_.record()}, {"hives", hives},
             {"env", Object{{"component", "agent"}}}};
    channel_.clear();
    return handler_.handle_object(channel_.weak(), test_support::make_request("hadoop.servant.test", Value(p)));
  }

  // True only when a success response arrived and its result is exactly {"code": 0}; an error
  // reply, another code or any extra key in the result counts as not passed.
  bool passed() const
  {
    return channel_.response() != nullptr && channel_.result() == Value(Object{{"code", 0}});
  }

  // Members are built in declaration order, so COMPONENT is already "agent" when the cluster, the
  // log capture and the handler are constructed.
  test_support::Scoped_Env component_{"COMPONENT", "agent"};
  fs_test::FS_Cluster fs_;
  test_support::Log_Capture log_;
  hadoop::Test_Servant_Handler handler_;
  test_support::Capture_Channel channel_;
};

TEST_F(Test_Servant_Peer, HdfsTestsPassOnAPopulatedCluster)
{
  fs_.cluster().write_file("/data/f", "x");
  fs_.cluster().make_dir("/empty");
  for (const char* method : {"test_hdfs", "test_hdfs_rpc"}) {
    handle(method, "/data");
    EXPECT_TRUE(passed()) << method << channel_.error_message();
  }
  // The WebHDFS test fails on a directory with no entries, while the RPC test on the same "/empty"
  // passes.
  handle("test_hdfs", "/empty");
  EXPECT_EQ(channel_.error_code(), -32603);
  EXPECT_EQ(channel_.error_message(), "Failed to test HDFS.");
  handle("test_hdfs_rpc", "/empty");
  EXPECT_TRUE(passed());
}

TEST_F(Test_Servant_Peer, HdfsTestsFailAgainstADownNameNode)
{
  fs_.cluster().write_file("/data/f", "x");
  // With both NameNodes down, neither test finds a NameNode that answers.
  fs_.cluster().set_state("nn1", "down");
  fs_.cluster().set_state("nn2", "down");
  handle("test_hdfs", "/data");
  EXPECT_EQ(channel_.error_code(), -32603);
  EXPECT_EQ(channel_.error_message(), "Failed to test HDFS.");
  handle("test_hdfs_rpc", "/data");
  EXPECT_EQ(channel_.error_code(), -32603);
  EXPECT_EQ(channel_.error_message(), "Failed to test HDFS RPC connection.");
  // The RPC path leaves this emergency entry in the log when it gets no answer.
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "callback is NULL"));
}

TEST_F(Test_Servant_Peer, AHiveServiceThatCannotBeReadNeverPasses)
{
  // An empty list of Hive services leaves nothing to test, and that counts as passed.
  handle("test_hive", "/", Array());
  EXPECT_TRUE(passed());
  // A record holding only "host" cannot be loaded as Hive_Info, so the test fails and logs that.
  handle("test_hive", "/", Array{Value(Object{{"host", "h"}})});
  EXPECT_EQ(channel_.error_message(), "Failed to test Hive.");
  EXPECT_TRUE(log_.contains("Failed to load Hive_Info."));
  // A service that is not a record is no service tested.
  for (const Value& service : {Value(7), Value(), Value("hive")}) {
    handle("test_hive", "/", Array{service});
    EXPECT_EQ(channel_.error_message(), "Failed to test Hive.");
  }
  // Checked once after the loop: the entry is logged at LM_ERROR, and its text ends in a newline.
  EXPECT_TRUE(log_.contains(LM_ERROR, "A Hive service of the test is not a JSON object.\n"));
}

TEST_F(Test_Servant_Peer, AHiveClientThatCannotBeMadeIsAnInternalCheck)
{
  hive::List_Param param;
  param.client_type = "odbc";
  // With client_type "odbc", list_hive returns false and logs an emergency entry ending ", client
  // is NULL:".
  EXPECT_FALSE(handler_.list_hive(param));
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, ", client is NULL:\n")) << log_.text();
}

TEST_F(Test_Servant_Peer, BadRequests)
{
  // An unknown test method is a params error (-32602), not an internal failure.
  handle("test_hbase", "/");
  EXPECT_EQ(channel_.error_code(), -32602);

  // Without the RPC port the params still load, but building Cluster_Info fails, which surfaces as
  // the RPC test's own failure text.
  Object active = fs_.record().at("active_namenode").get_obj();
  active.erase("hdfs_rpc_api_port");
  Object cluster = fs_.record();
  cluster["active_namenode"] = active;
  Object p{{"method", "test_hdfs_rpc"}, {"path", "/"}, {"cluster", cluster}, {"hives", Array()},
           {"env", Object{{"component", "agent"}}}};
  channel_.clear();
  handler_.handle_object(channel_.weak(), test_support::make_request("hadoop.servant.test", Value(p)));
  EXPECT_EQ(channel_.error_message(), "Failed to test HDFS RPC connection.");
  EXPECT_TRUE(log_.contains("Failed to extract Cluster_Info, error="));

  // Without "env" the params no longer load at all, and the reply becomes -32602.
  p.erase("env");
  channel_.clear();
  handler_.handle_object(channel_.weak(), test_support::make_request("hadoop.servant.test", Value(p)));
  EXPECT_EQ(channel_.error_code(), -32602);
}

// Hostile params are refused before any connection is tried: an unknown
// authentication would go ahead unauthenticated, a port beyond 65535 would
// name another endpoint once cut to 16 bits, a NUL would cut the path short.
TEST_F(Test_Servant_Peer, HostileParamsAreInvalidForEveryTest)
{
  fs_.cluster().write_file("/data/f", "x");
  // Returns a copy of the cluster record in which one key of "active_namenode" is replaced by the
  // given value.
  auto with_active = [this](const char* key, Value value) {
    Object cluster = fs_.record();
    Object active = cluster.at("active_namenode").get_obj();
    active[key] = std::move(value);
    cluster["active_namenode"] = active;
    return cluster;
  };
  struct Case {
    const char* what;
    const char* key;
    Value value;
  } const cases[] = {
    {"auth Kerberos", "cluster", Value(with_active("auth", Value("Kerberos")))},
    {"auth bogus", "cluster", Value(with_active("auth", Value("bogus")))},
    {"auth with NUL", "cluster", Value(with_active("auth", Value(std::string("simple\0x", 8))))},
    {"RPC port 65536", "cluster", Value(with_active("hdfs_rpc_api_port", Value(65536)))},
    {"RPC port 0", "cluster", Value(with_active("hdfs_rpc_api_port", Value(0)))},
    {"path with NUL", "path", Value(std::string("/data\0/x", 8))},
    {"path as array", "path", Value(Array{Value("/data")})},
    {"hives as object", "hives", Value(Object())},
  };
  for (const char* method : {"test_hdfs", "test_hdfs_rpc"}) {
    for (const Case& c : cases) {
      Object p{{"method", method}, {"path", "/data"}, {"cluster", fs_.record()}, {"hives", Array()},
               {"env", Object{{"component", "agent"}}}};
      // Each case replaces exactly one top-level param of an otherwise valid request.
      p[c.key] = c.value;
      // The count of HTTP requests seen by the NameNode peer before the call; an unchanged count
      // afterwards shows that the refusal came before any WebHDFS request.
      std::size_t const requests = fs_.http().requests().size();
      channel_.clear();
      handler_.handle_object(channel_.weak(), test_support::make_request("hadoop.servant.test", Value(p)));
      // The handler's refusal of params that do not load: no text of its own.
      EXPECT_EQ(channel_.error_code(), -32602) << method << ": " << c.what;
      EXPECT_EQ(channel_.error_message(), "Invalid params") << method << ": " << c.what;
      EXPECT_EQ(fs_.http().requests().size(), requests) << method << ": " << c.what;
    }
  }
}

}  // namespace
