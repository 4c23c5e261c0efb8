#include <gtest/gtest.h>

#include <string>

#include "hadoop/websvcs_agent/servant_result.h"
#include "tests/support/log_capture.h"

namespace {

JSON_RPC_Object_var response(json_spirit::Value result)
{
  auto* r = new JSON_RPC_Response();
  r->result = std::move(result);
  return JSON_RPC_Object_var(r);
}

json_spirit::Object prior_content()
{
  json_spirit::Object o;
  o["before"] = json_spirit::Value("kept");
  return o;
}

}  // namespace

TEST(ServantResult, ObjectResultIsHandedOverInExchange)
{
  json_spirit::Object answer;
  answer["path"] = json_spirit::Value("/a");
  JSON_RPC_Object_var reply = response(json_spirit::Value(answer));
  json_spirit::Object result = prior_content();
  test_support::Log_Capture log;

  ASSERT_TRUE(hadoop::get_servant_result(reply, result));
  EXPECT_EQ(result, answer);
  EXPECT_EQ(json_rpc_cast<JSON_RPC_Response>(reply)->result.get_obj(), prior_content());
  EXPECT_TRUE(log.lines().empty());

  json_spirit::Object empty_result = prior_content();
  ASSERT_TRUE(hadoop::get_servant_result(response(json_spirit::Value(json_spirit::Object())), empty_result));
  EXPECT_TRUE(empty_result.empty());
}

TEST(ServantResult, EveryFailureIsOneLineAndLeavesResultAlone)
{
  struct Case {
    const char* name;
    JSON_RPC_Object_var reply;
    ACE_Log_Priority priority;
    const char* line;
  };
  json_spirit::Array list;
  list.push_back(json_spirit::Value(1));
  auto* request = new JSON_RPC_Request();
  request->method = "hadoop.fs";
  const Case cases[] = {
    {"no reply", JSON_RPC_Object_var(), LM_EMERGENCY, "resp is NULL:\n"},
    {"array result", response(json_spirit::Value(list)), LM_EMERGENCY, "r->result is not object!\n"},
    {"string result", response(json_spirit::Value("x")), LM_EMERGENCY, "r->result is not object!\n"},
    {"error reply",
     JSON_RPC_Object_var(new JSON_RPC_Response_Error(-32000, json_spirit::Value(1), "Failed to list.",
                                                     json_spirit::Value("ignored"))),
     LM_ERROR, "Failed to exec in hadoop servant, errnum=-32000, Failed to list.\n"},
    {"notification", JSON_RPC_Object_var(new JSON_RPC_Notify()), LM_ERROR,
     "Unknown response type '1' for hadoop JSON-RPC in servant.\n"},
    {"request", JSON_RPC_Object_var(request), LM_ERROR,
     "Unknown response type '2' for hadoop JSON-RPC in servant.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json_spirit::Object result = prior_content();
    test_support::Log_Capture log;
    EXPECT_FALSE(hadoop::get_servant_result(c.reply, result));
    EXPECT_EQ(result, prior_content());
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, c.priority);
    EXPECT_NE(lines[0].text.find(c.line), std::string::npos) << lines[0].text;
  }
}
