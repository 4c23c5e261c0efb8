// The management handlers' frame and the answers they give before any
// peer is contacted; the connection test's reading of servant replies; the
// keys a browse hands on; the proxy instance handler.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "hadoop/instance/hadoop_instance_handler.h"
#include "hadoop/websvcs_agent/browse_keys.h"
#include "hadoop/websvcs_agent/info_handler.h"
#include "hadoop/websvcs_agent/krb_cache_handler.h"
#include "hadoop/websvcs_agent/list_handler.h"
#include "hadoop/websvcs_agent/test_handler.h"
#include "host/json/json_text.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/servant_root.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// The error code and message of the one reply a handler sent.
struct Answer {
  int code;
  std::string message;
};

// Sends params under method "m", expects exactly one message on the channel, and returns the error
// code and message the capture reports for it.
Answer ask(JSON_RPC_Thread_Handler& handler, const Value& params)
{
  test_support::Capture_Channel channel;
  handler.handle_object(channel.weak(), test_support::make_request("m", params));
  EXPECT_EQ(channel.count(), 1u);
  return Answer{channel.error_code(), channel.error_message()};
}

TEST(Agent_Handlers, NonRequestsGetNothing)
{
  JSON_RPC_Hadoop_Info_Handler info;
  JSON_RPC_Hadoop_KRB_Cache_Handler krb;
  JSON_RPC_Hadoop_List_Handler list;
  JSON_RPC_Hadoop_Test_Handler test;
  for (JSON_RPC_Thread_Handler* handler : std::initializer_list<JSON_RPC_Thread_Handler*>{&info, &krb, &list, &test}) {
    test_support::Capture_Channel channel;
    // The raw notification is handed to JSON_RPC_Object_var in the call below; a notification
    // carries no id.
    auto* notify = new JSON_RPC_Notify();
    notify->method = "m";
    notify->params = Object();
    // Each handler returns -1 for a notification and writes nothing back.
    EXPECT_EQ(handler->handle_object(channel.weak(), JSON_RPC_Object_var(notify)), -1);
    EXPECT_EQ(channel.count(), 0u);
  }
}

TEST(Agent_Handlers, ParamsThatAreNoObjectAreInvalid)
{
  JSON_RPC_Hadoop_Info_Handler info;
  JSON_RPC_Hadoop_KRB_Cache_Handler krb;
  JSON_RPC_Hadoop_List_Handler list;
  JSON_RPC_Hadoop_Test_Handler test;
  struct Case {
    JSON_RPC_Thread_Handler* handler;
    const char* message;
  } const cases[] = {
    {&info, "Invalid requests"},
    {&krb, "Invalid request, params must be object"},
    {&list, json_rpc_error_text(JSON_RPC_INVALID_PARAMS)},
    {&test, json_rpc_error_text(JSON_RPC_INVALID_PARAMS)},
  };
  for (const Case& c : cases) {
    Answer const a = ask(*c.handler, Value(Array{1}));
    EXPECT_EQ(a.code, -32602);
    EXPECT_EQ(a.message, c.message);
  }
}

TEST(Info_Handler, RefusesBeforeContactingAnything)
{
  test_support::Servant_Root root;
  // A NameNode at port 1 on loopback; each refusal below must come from checking the params alone.
  Array const unreachable{Object{{"uuid", "nn1"}, {"auth", "simple"}, {"hdfs_host", "127.0.0.1"},
                                 {"hdfs_rest_api_port", 1}, {"hdfs_rest_api_ssl", false}, {"hdfs_user", "hdfs"},
                                 {"extended_attrs", Object()}}};
  struct Case {
    Object params;
    int code;
    const char* message;
  } const cases[] = {
    {Object{{"uuid", "c1"}, {"namenodes", unreachable}, {"scope", "Summary"}}, -32602,
     "Invalid Hadoop info scope, cluster_uuid=c1"},
    {Object{{"uuid", "c1"}, {"namenodes", unreachable}, {"scope", ""}}, -32602,
     "Invalid Hadoop info scope, cluster_uuid=c1"},
    {Object{{"uuid", "c1"}, {"namenodes", Object()}}, -32602, "Invalid requests"},
    {Object{{"namenodes", unreachable}}, -32602, "Invalid requests"},
    {Object{{"uuid", "../c1"}, {"namenodes", unreachable}}, -32602, "Invalid requests"},
    {Object{{"uuid", ""}, {"namenodes", unreachable}}, -32602, "Invalid requests"},
    {Object{{"uuid", "c1"}, {"namenodes", Array{Object{{"uuid", "../nn"}}}}}, -32602, "Invalid requests"},
    {Object{{"uuid", "c1"}, {"namenodes", Array()}, {"scope", "summary"}}, -32603,
     "Failed to get Hadoop summary info, cluster_uuid=c1"},
    {Object{{"uuid", "c1"}, {"namenodes", Array()}}, -32603, "Failed to get Hadoop detailed info, cluster_uuid=c1"},
  };
  JSON_RPC_Hadoop_Info_Handler handler;
  for (const Case& c : cases) {
    Answer const a = ask(handler, Value(c.params));
    EXPECT_EQ(a.code, c.code) << JSON_Dump(Value(c.params), false).str();
    EXPECT_EQ(a.message, c.message) << JSON_Dump(Value(c.params), false).str();
  }
}

// Wraps a result in a success response; the var takes the raw pointer.
JSON_RPC_Object_var response_with(const Value& result)
{
  auto* r = new JSON_RPC_Response();
  r->result = result;
  return JSON_RPC_Object_var(r);
}

TEST(Test_Handler, OnlyACodeOfZeroCountsAsPassed)
{
  struct Case {
    JSON_RPC_Object_var reply;
    int outcome;
    int counted;
  } const cases[] = {
    {response_with(Value(Object{{"code", 0}})), 0, 1},
    {response_with(Value(Object{{"code", 1}})), 1, 0},
    {response_with(Value(Object{{"code", 2}})), 2, 0},  // the scheduler decides about retries
    {response_with(Value(Object())), 1, 0},
    {response_with(Value(Array{Object{{"code", 0}}})), 1, 0},
    {JSON_RPC_Object_var(new JSON_RPC_Response_Error(-32603, Value(1), "Failed to test HDFS.", Value::null)), 1,
     0},
    {JSON_RPC_Object_var(), 1, 0},
  };
  for (const Case& c : cases) {
    std::atomic<int> succeeded{0};
    // handle_result is static; it adds to succeeded only for a reply with code 0.
    EXPECT_EQ(JSON_RPC_Hadoop_Test_Handler::handle_result(c.reply, succeeded), c.outcome);
    EXPECT_EQ(succeeded.load(), c.counted);
  }
}

TEST(Browse_Keys, OnlyListingKeysGoOn)
{
  using hadoop::agent::take_hbase_browse_keys;
  using hadoop::agent::take_hdfs_browse_keys;
  // A Take returns nullptr when the params are usable, or else the refusal text, and fills in the
  // forwarded object.
  typedef const char* (*Take)(const Object&, Object&);
  struct Case {
    Take take;
    Object params;
    bool usable;
    Object forwarded;
  } const cases[] = {
    {take_hdfs_browse_keys, Object{{"path", "/a b/c"}, {"recursive", true}, {"env", Object()}}, true,
     Object{{"op", "ls"}, {"path", "/a b/c"}}},
    {take_hdfs_browse_keys, Object{{"path", "/"}, {"op", "ls"}}, true, Object{{"op", "ls"}, {"path", "/"}}},
    {take_hdfs_browse_keys, Object{{"path", "/a"}, {"op", "rm"}}, false, Object()},
    {take_hdfs_browse_keys, Object{{"path", "/a"}, {"op", 1}}, false, Object()},
    {take_hdfs_browse_keys, Object{{"path", "a"}}, false, Object()},
    {take_hdfs_browse_keys, Object{{"path", "/a/./b"}}, false, Object()},
    {take_hdfs_browse_keys, Object{{"path", "/a/\x01"}}, false, Object()},
    {take_hdfs_browse_keys, Object{{"path", std::string("/a\0/b", 5)}}, false, Object()},
    {take_hdfs_browse_keys, Object(), false, Object()},
    {take_hbase_browse_keys, Object{{"type", "table"}, {"namespace", "ns_1"}, {"logging", false}}, true,
     Object{{"type", "table"}, {"namespace", "ns_1"}}},
    {take_hbase_browse_keys, Object{{"type", "namespace"}, {"info", Object()}}, true, Object{{"type", "namespace"}}},
    {take_hbase_browse_keys, Object{{"type", "table"}, {"namespace", "a:b"}}, false, Object()},
    {take_hbase_browse_keys, Object{{"type", "table"}, {"namespace", 3}}, false, Object()},
    {take_hbase_browse_keys, Object{{"type", "Table"}}, false, Object()},
    {take_hbase_browse_keys, Object(), false, Object()},
  };
  for (const Case& c : cases) {
    Object forwarded;
    const char* refused = c.take(c.params, forwarded);
    EXPECT_EQ(refused == nullptr, c.usable) << JSON_Dump(Value(c.params), false).str();
    // The forwarded keys are compared only for usable params; refused ones leave nothing to check.
    if (c.usable) {
      EXPECT_EQ(Value(forwarded), Value(c.forwarded));
    }
  }
}

TEST(Hadoop_Instance_Handler, ReportsOneEnabledProxyThatTakesAnyLogon)
{
  Instance_Handler_Exterminator gobble = nullptr;
  // The factory hands back its destroy function through gobble, and the unique_ptr is given the
  // same function as its deleter.
  std::unique_ptr<Instance_Handler, Instance_Handler_Exterminator> handler(_make_Hadoop_Instance_Handler(&gobble),
                                                                           _gobble_Hadoop_Instance_Handler);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(gobble, &_gobble_Hadoop_Instance_Handler);
  EXPECT_EQ(handler->name(), "Hadoop");

  Instances instances;
  // The unrelated "Other" entry must survive the probe; "Hadoop_Proxy" is added next to it.
  instances["Other"] = std::make_shared<Instance>();
  ASSERT_EQ(handler->probe_instances(instances), 0);
  Instance_var const first = instances.at("Hadoop_Proxy");
  // The first record is altered and a second probe run, to show that probing replaces the record
  // instead of keeping the altered one.
  first->options["changed"] = true;
  ASSERT_EQ(handler->probe_instances(instances), 0);
  ASSERT_EQ(instances.size(), 2u);
  const Instance& proxy = *instances.at("Hadoop_Proxy");
  EXPECT_NE(&proxy, first.get());  // a fresh record
  EXPECT_EQ(proxy.type, "hadoop");
  EXPECT_EQ(proxy.uuid, "");
  EXPECT_EQ(Value(proxy.options), Value(Object{{"is_proxy", true}}));
  EXPECT_TRUE(proxy.logon_options.empty());

  std::string state;
  // A name that was never probed still reports "enabled".
  EXPECT_EQ(handler->get_state("never-reported", state), "enabled");
  std::map<std::string, std::string> states;
  EXPECT_EQ(handler->get_states(instances, states), 0);
  EXPECT_EQ(states.at("Hadoop_Proxy"), "enabled");
  // Logon succeeds even with empty names and null options.
  EXPECT_EQ(handler->logon("", "", "", nullptr), 0);
  Object options{{"x", 1}};
  EXPECT_EQ(handler->logon("Hadoop_Proxy", "u", "p", &options), 0);
}

}  // namespace
