// "hadoop.fs" in-process: the replies to bad requests, and what one request
// leaves behind for the next on the same handler.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hadoop/servant/hdfs/hadoop_fs_handler.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using test_support::Capture_Channel;
using test_support::make_request;
using test_support::Scoped_Env;

namespace {

class FS_Handler : public ::testing::Test {
protected:
  // VANTREL3_ROOT points at the temporary directory, so the conf_dir paths below fall inside it.
  FS_Handler() : root_env_("VANTREL3_ROOT", root_.path()) {}

  std::string conf_dir(const std::string& name) const
  {
    return root_.path() + "/etc/opt/kelvora/vantrel3/agent/servant/hadoop/conf/" + name;
  }

  // A cluster none of whose NameNodes can be reached: the request gets as
  // far as binding the WebHDFS client.
  static Object unreachable_cluster() { return Object{{"uuid", "c1"}, {"namenodes", Array()}}; }

  int handle(const Value& params)
  {
    // Clearing the channel makes count() and error() refer only to this request.
    channel_.clear();
    return handler_.handle_object(channel_.weak(), make_request("hadoop.fs", params));
  }

  static std::string env(const char* name)
  {
    const char* v = std::getenv(name);
    // An unset variable reads as "<unset>", so the tests can compare against it like any other
    // value.
    return v != nullptr ? v : "<unset>";
  }

  test_support::Temp_Dir root_;
  Scoped_Env root_env_;
  Scoped_Env component_{"COMPONENT", "agent"};
  // CLASSPATH and KRB5_CONFIG start unset for each test and get their old values back afterwards.
  Scoped_Env classpath_{"CLASSPATH", nullptr};
  Scoped_Env krb5_config_{"KRB5_CONFIG", nullptr};
  test_support::Log_Capture log_;
  JSON_RPC_Hadoop_FS_Handler handler_;
  Capture_Channel channel_;
};

}  // namespace

TEST_F(FS_Handler, BadRequestsGetTheirCodeAndText)
{
  Object const env{{"component", "agent"}};
  struct Case {
    Value params;
    int code;
    const char* message;
  } const cases[] = {
    {Value(Array()), -32602, "Invalid request, params must be object"},
    {Value(Object{{"cluster", unreachable_cluster()}, {"env", env}}), -32602, "Invalid requests"},
    {Value(Object{{"path", "/a"}, {"env", env}}), -32602, "Invalid requests"},
    {Value(Object{{"path", "/a"}, {"cluster", unreachable_cluster()}}), -32602, "Invalid requests"},
    {Value(Object{{"path", 5}, {"cluster", unreachable_cluster()}, {"env", env}}), -32602, "Invalid requests"},
    {Value(Object{{"path", "/a"}, {"cluster", "c1"}, {"env", env}}), -32602, "Invalid requests"},
    // An optional key of another kind is not taken for its absence ("ls").
    {Value(Object{{"path", "/a"}, {"op", Array{Value("rm")}}, {"cluster", unreachable_cluster()}, {"env", env}}),
     -32602, "Invalid requests"},
    {Value(Object{{"path", "/a"}, {"op", "rename"}, {"target_path", 5}, {"cluster", unreachable_cluster()},
                  {"env", env}}),
     -32602, "Invalid requests"},
    {Value(Object{{"path", "/a"}, {"cluster", unreachable_cluster()}, {"env", Object{{"component", "../x"}}}}),
     -32602, "Invalid request, failed to parse env"},
    {Value(Object{{"path", "/a"}, {"cluster", unreachable_cluster()}, {"env", env}}), -32602,
     "Invalid request, failed to parse cluster and init HDFS_Manager"},
    {Value(Object{{"path", "/a"}, {"cluster", Object{{"namenodes", Array()}}}, {"env", env}}), -32602,
     "Invalid request, failed to parse cluster and init HDFS_Manager"},
  };
  for (const auto& c : cases) {
    // The handler returns 0 even for a bad request. The error goes out as a single reply with the
    // request's id (1) and no data.
    EXPECT_EQ(handle(c.params), 0);
    ASSERT_EQ(channel_.count(), 1u);
    EXPECT_EQ(channel_.error_code(), c.code) << c.message;
    EXPECT_EQ(channel_.error_message(), c.message);
    EXPECT_EQ(channel_.error()->id, Value(1));
    EXPECT_TRUE(channel_.error()->data.is_null());
  }
  EXPECT_TRUE(log_.contains(LM_ERROR, "Invalid params on 'hadoop.fs' request, error="));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to init HDFS_Manager.\n"));
}

TEST_F(FS_Handler, NothingIsSentForANonRequestOrAGoneRequester)
{
  // A notification is not a request, so the handler returns -1, logs at emergency level and sends
  // nothing.
  EXPECT_EQ(handler_.handle_object(channel_.weak(), JSON_RPC_Object_var(new JSON_RPC_Notify())), -1);
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "obj is not JSON-RPC request!\n"));
  JSON_RPC_Channel_ptr weak = channel_.weak();
  // The weak handle is taken before hang_up. The handler then finds the requester gone, returns -1
  // and sends no reply.
  channel_.hang_up();
  EXPECT_EQ(handler_.handle_object(weak, make_request("hadoop.fs", Value(Object()))), -1);
  EXPECT_TRUE(log_.contains(LM_ERROR, "Abort handling JSON-RPC request, requester has gone.\n"));
  EXPECT_EQ(channel_.count(), 0u);
}

TEST_F(FS_Handler, ARefusedEnvironmentChangesNothingInTheProcess)
{
  // This env is refused as a whole, so neither KRB5_CONFIG nor CLASSPATH is set, even though
  // core_conf_path alone would have been accepted.
  Object const bad_env{{"component", "agent"},
                       {"krb5_conf", "/etc/krb5.conf"},
                       {"core_conf_path", conf_dir("simple")}};
  handle(Value(Object{{"path", "/a"}, {"cluster", unreachable_cluster()}, {"env", bad_env}}));
  EXPECT_EQ(channel_.error_message(), "Invalid request, failed to parse env");
  EXPECT_EQ(env("KRB5_CONFIG"), "<unset>");
  EXPECT_EQ(env("CLASSPATH"), "<unset>");
}

TEST_F(FS_Handler, OneRequestsEnvironmentStaysForTheNext)
{
  // The environment is applied before the cluster is bound, so even
  // requests that fail there leave it in the process.
  Object const first_env{{"component", "agent"}, {"core_conf_path", conf_dir("simple")}};
  handle(Value(Object{{"path", "/a"}, {"cluster", unreachable_cluster()}, {"env", first_env}}));
  EXPECT_EQ(env("CLASSPATH"), conf_dir("simple"));

  // An empty env leaves the previous request's CLASSPATH and COMPONENT in place.
  handle(Value(Object{{"path", "/a"}, {"cluster", unreachable_cluster()}, {"env", Object()}}));
  EXPECT_EQ(channel_.error_message(), "Invalid request, failed to parse cluster and init HDFS_Manager");
  EXPECT_EQ(env("CLASSPATH"), conf_dir("simple"));
  EXPECT_EQ(env("COMPONENT"), "agent");

  Object const third_env{{"core_conf_path", conf_dir("kerberos")}};
  handle(Value(Object{{"path", "/a"}, {"cluster", unreachable_cluster()}, {"env", third_env}}));
  // A new core_conf_path is put in front of the existing CLASSPATH with ":", giving
  // "<kerberos>:<simple>".
  EXPECT_EQ(env("CLASSPATH"), conf_dir("kerberos") + ":" + conf_dir("simple"));
}

TEST(FS_Handler_Factory, MakesAndDestroysThroughTheExportedPair)
{
  // The factory writes the matching destroy function into the pointer it is given. That function
  // accepts nullptr, and the factory still returns a handler when given no pointer at all.
  JSON_RPC_Handler_Exterminator gobbler = nullptr;
  JSON_RPC_Handler* handler = _make_JSON_RPC_Hadoop_FS_Handler(&gobbler);
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(gobbler, &_gobble_JSON_RPC_Hadoop_FS_Handler);
  EXPECT_NE(dynamic_cast<JSON_RPC_Hadoop_FS_Handler*>(handler), nullptr);
  gobbler(handler);
  gobbler(nullptr);
  handler = _make_JSON_RPC_Hadoop_FS_Handler(nullptr);
  ASSERT_NE(handler, nullptr);
  _gobble_JSON_RPC_Hadoop_FS_Handler(handler);
}
