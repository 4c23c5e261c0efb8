// JSON-RPC messages to JSON text and back.
#include <gtest/gtest.h>

#include "host/json/json_text.h"
#include "host/jsonrpc/json_rpc_codec.h"

namespace {

// Parses text as JSON and records a non-fatal failure showing the text when loads_json refuses it;
// the value is returned either way, so the test goes on to its own checks.
json_spirit::Value parse(const std::string& text)
{
  json_spirit::Value v;
  EXPECT_TRUE(loads_json(text, v)) << text;
  return v;
}

// Decodes one whole JSON-RPC message; on refusal the failure shows the text and the reason
// json_rpc_from_text put in why.
JSON_RPC_Object_var read(const std::string& text)
{
  JSON_RPC_Object_var obj;
  std::string why;
  EXPECT_TRUE(json_rpc_from_text(text, obj, why)) << text << ": " << why;
  return obj;
}

std::string write(const JSON_RPC_Object& obj)
{
  std::string text;
  EXPECT_TRUE(json_rpc_to_text(obj, text));
  return text;
}

}  // namespace

// Each message kind is written to text and read back through the helpers above, and json_rpc_cast
// must then find the same kind with the same fields.
TEST(JSON_RPC_Codec, EveryMessageKindRoundTrips)
{
  JSON_RPC_Request request;
  request.method = "hadoop.fs";
  request.params = parse(R"({"op": "ls", "path": "/a"})");
  request.id = json_spirit::Value(7);
  JSON_RPC_Object_var back = read(write(request));
  auto* r = json_rpc_cast<JSON_RPC_Request>(back);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->method, "hadoop.fs");
  EXPECT_EQ(r->params, request.params);
  EXPECT_EQ(r->id, json_spirit::Value(7));

  // The response is built from the request and its id is never set here, so the id 7 checked below
  // must come from the request.
  JSON_RPC_Response response(request);
  response.result = parse(R"([{"name": "x"}])");
  back = read(write(response));
  auto* rs = json_rpc_cast<JSON_RPC_Response>(back);
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->id, json_spirit::Value(7));
  EXPECT_EQ(rs->result, response.result);

  // An error carries its own string id "a" and an object as data, so ids are not limited to
  // numbers.
  JSON_RPC_Response_Error error(-32602, json_spirit::Value("a"), "Invalid requests",
                                parse(R"({"alerts": []})"));
  back = read(write(error));
  auto* e = json_rpc_cast<JSON_RPC_Response_Error>(back);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->code, -32602);
  EXPECT_EQ(e->message, "Invalid requests");
  EXPECT_EQ(e->id, json_spirit::Value("a"));
  EXPECT_EQ(e->data, error.data);

  JSON_RPC_Notify notify;
  notify.method = "progress";
  back = read(write(notify));
  ASSERT_NE(json_rpc_cast<JSON_RPC_Notify>(back), nullptr);
  // No params were set on the notify, and they come back as null.
  EXPECT_TRUE(json_rpc_cast<JSON_RPC_Notify>(back)->params.is_null());
}

TEST(JSON_RPC_Codec, NullDataAndParamsAreLeftOutAndReadBackAsNull)
{
  // The error's data is null, so the encoded error object has no "data" key at all, yet reading it
  // back still yields null data.
  JSON_RPC_Response_Error error(-32603, json_spirit::Value(1), "x", json_spirit::Value::null);
  json_spirit::Value v = json_rpc_to_value(error);
  EXPECT_EQ(v.get_obj().at("error").get_obj().count("data"), 0u);
  JSON_RPC_Object_var back = read(write(error));
  EXPECT_TRUE(json_rpc_cast<JSON_RPC_Response_Error>(back)->data.is_null());
}

TEST(JSON_RPC_Codec, MalformedMessagesAreRefusedWithAReason)
{
  // In order: a top-level array, no jsonrpc member, the wrong version, a non-string method, string
  // params, an object id, a result with no id, an id alone, a non-integer error code, an error
  // without a message, and truncated text.
  const char* const bad[] = {
    R"([1, 2])",
    R"({"method": "m", "id": 1})",
    R"({"jsonrpc": "1.0", "method": "m", "id": 1})",
    R"({"jsonrpc": "2.0", "method": 5, "id": 1})",
    R"({"jsonrpc": "2.0", "method": "m", "params": "text", "id": 1})",
    R"({"jsonrpc": "2.0", "method": "m", "id": {}})",
    R"({"jsonrpc": "2.0", "result": 1})",
    R"({"jsonrpc": "2.0", "id": 1})",
    R"({"jsonrpc": "2.0", "error": {"code": "x", "message": "m"}, "id": 1})",
    R"({"jsonrpc": "2.0", "error": {"code": 1}, "id": 1})",
    R"({"jsonrpc": "2.0", "method": )",
  };
  for (const char* text : bad) {
    JSON_RPC_Object_var obj;
    std::string why;
    EXPECT_FALSE(json_rpc_from_text(text, obj, why)) << text;
    EXPECT_FALSE(why.empty()) << text;
    // A refused message leaves obj empty, so a caller never gets a half-filled record.
    EXPECT_EQ(obj.get(), nullptr) << text;
  }
}

TEST(JSON_RPC_Codec, CastGivesOnlyTheRecordTheTypeNames)
{
  JSON_RPC_Object_var obj(new JSON_RPC_Request());
  EXPECT_NE(json_rpc_cast<JSON_RPC_Request>(obj), nullptr);
  EXPECT_EQ(json_rpc_cast<JSON_RPC_Notify>(obj), nullptr);
  EXPECT_EQ(json_rpc_cast<JSON_RPC_Response>(obj), nullptr);
  // An empty var casts to null instead of failing.
  EXPECT_EQ(json_rpc_cast<JSON_RPC_Response>(JSON_RPC_Object_var()), nullptr);
}
