// Handler bases, channel error replies and alerts in results.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/jsonrpc/json_rpc_alert.h"
#include "host/jsonrpc/json_rpc_thread_handler.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/log_capture.h"

using test_support::Capture_Channel;
using test_support::make_request;

namespace {

class Echo_Thread_Handler : public JSON_RPC_Thread_Handler {
public:
  // Records the thread it runs on, then answers the request with the result "done"; obj is assumed
  // to be a request.
  int handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj) override
  {
    thread = std::this_thread::get_id();
    auto* response = new JSON_RPC_Response(*json_rpc_cast<JSON_RPC_Request>(obj));
    response->result = json_spirit::Value("done");
    // The result of send is passed back as the handler's result.
    return sender->send(JSON_RPC_Object_var(response));
  }
  std::thread::id thread;
};

}  // namespace

TEST(JSON_RPC_Channel, SendErrorFillsTheStandardTextForANullMessage)
{
  Capture_Channel capture;
  JSON_RPC_Channel_var channel(capture.weak());
  json_spirit::Value data("kept");  // a variable of the handler: the forwarding overload
  // A null message makes send_error fill in the standard text for the code:
  // JSON_RPC_INVALID_PARAMS gives -32602 and "Invalid params".
  EXPECT_EQ(channel->send_error(JSON_RPC_INVALID_PARAMS, json_spirit::Value(3), nullptr, data), 0);
  EXPECT_EQ(capture.error_code(), -32602);
  EXPECT_EQ(capture.error_message(), "Invalid params");
  EXPECT_EQ(capture.error()->id, json_spirit::Value(3));
  EXPECT_EQ(capture.error()->data, json_spirit::Value("kept"));

  // An explicit message is kept as given, and null data stays null on the error sent.
  channel->send_error(-32603, json_spirit::Value(3), "Failed to list WebHDFS.", json_spirit::Value::null);
  EXPECT_EQ(capture.error_message(), "Failed to list WebHDFS.");
  EXPECT_TRUE(capture.error()->data.is_null());
}

TEST(JSON_RPC_Handler, BaseAnswersARequestWithMethodNotFoundAndNothingElse)
{
  JSON_RPC_Handler handler;
  Capture_Channel capture;
  // The base handler answers any request with method not found (-32601) and returns 0.
  EXPECT_EQ(handler.handle(capture.weak(), make_request("x", json_spirit::Object())), 0);
  EXPECT_EQ(capture.error_code(), -32601);
  // A notify gets -1 and no reply, so the capture still holds only the one error.
  EXPECT_EQ(handler.handle(capture.weak(), JSON_RPC_Object_var(new JSON_RPC_Notify())), -1);
  EXPECT_EQ(capture.count(), 1u);
  EXPECT_EQ(handler.init(0, nullptr), 0);
  EXPECT_EQ(handler.fini(), 0);
  EXPECT_EQ(handler.create_params_handler(), nullptr);
}

TEST(JSON_RPC_Thread_Handler, RunsEachRequestOnItsOwnThread)
{
  Echo_Thread_Handler handler;
  Capture_Channel capture;
  // handle returns as soon as the work is handed to another thread; wait then returns 0, and only
  // after it is the result sure to be in the capture.
  EXPECT_EQ(handler.handle(capture.weak(), make_request("x", json_spirit::Object())), 0);
  EXPECT_EQ(handler.wait(), 0);
  EXPECT_EQ(capture.result(), json_spirit::Value("done"));
  EXPECT_NE(handler.thread, std::this_thread::get_id());
}

TEST(JSON_RPC_Thread_Handler, AGoneRequesterGetsNothing)
{
  test_support::Log_Capture log;
  Echo_Thread_Handler handler;
  Capture_Channel capture;
  JSON_RPC_Channel_ptr weak = capture.weak();
  // After hang_up, the pointer held in weak no longer leads to a channel, so handle_object returns
  // -1, sends nothing and logs the error.
  capture.hang_up();
  EXPECT_EQ(handler.handle_object(weak, make_request("x", json_spirit::Object())), -1);
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_TRUE(log.contains(LM_ERROR, "Abort handling JSON-RPC request, requester has gone.\n"));
}

TEST(JSON_RPC_Alert, AlertsAreAppendedInOrderUnderAlerts)
{
  json_spirit::Object result;
  // Each call appends one object with id, level and params to the "alerts" array of the result,
  // creating the array on first use; null params are stored as null.
  EXPECT_EQ(add_alert_to_result(result, 7, 0x70000031c0000009ull, json_spirit::Value::null, 0), 0);
  json_spirit::Array params{json_spirit::Value("/data")};
  EXPECT_EQ(add_alert_to_result(result, 7, 0x70000031c000000eull, json_spirit::Value(params), 0), 0);
  const json_spirit::Array& alerts = result.at("alerts").get_array();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].get_obj().at("id").get_uint64(), 0x70000031c0000009ull);
  EXPECT_EQ(alerts[0].get_obj().at("level").get_int(), 7);
  EXPECT_TRUE(alerts[0].get_obj().at("params").is_null());
  EXPECT_EQ(alerts[1].get_obj().at("params"), json_spirit::Value(params));

  json_spirit::Object odd;
  odd["alerts"] = json_spirit::Value("not a list");
  test_support::Log_Capture log;
  // When "alerts" exists but is not an array, the call returns -1 and leaves the member unchanged.
  EXPECT_EQ(add_alert_to_result(odd, 7, 1, json_spirit::Value::null, 0), -1);
  EXPECT_EQ(odd.at("alerts"), json_spirit::Value("not a list"));
}
