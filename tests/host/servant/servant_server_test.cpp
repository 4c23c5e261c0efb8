// The servant's side of a call, in-process over a socketpair: one request
// read to its end, served by the handler svc.conf binds, one reply back.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "host/json/json_text.h"
#include "host/jsonrpc/json_rpc_codec.h"
#include "host/servant/servant_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// The probe library built in the binary directory, spliced into svc.conf below.
const std::string PROBE = std::string(HADOOP_BINARY_DIR) + "/testing/servant_probe/libservant_probe.so";

class Servant_Server : public ::testing::Test {
protected:
  // svc.conf has one usable record and two that cannot bind: a library that does not exist, and a
  // factory the probe does not export. The marker exists, so test.wait answers at once.
  void SetUp() override
  {
    std::ofstream(dir_ / "svc.conf") << R"([
      {"name": "test.wait", "dll": ")" << PROBE << R"(", "factory": "_make_Wait_Probe_Handler"},
      {"name": "test.nolib", "dll": "/nonexistent/lib.so", "factory": "_make_X"},
      {"name": "test.nofactory", "dll": ")" << PROBE << R"(", "factory": "_make_Nothing"}
    ])";
    std::ofstream(dir_ / "marker") << "";
  }

  // Serves `text` and returns what came back (empty: nothing).
  std::string serve(const std::string& text, int* rc = nullptr)
  {
    // sv[0] plays the caller and sv[1] the servant.
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // The whole request is written and the write side shut down before serving, so the server
    // reads it up to end of file in this thread.
    EXPECT_EQ(::write(sv[0], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::shutdown(sv[0], SHUT_WR);
    // Serves one request on sv[1] and returns its code.
    int const r = serve_servant_request(sv[1], dir_ / "svc.conf");
    if (rc != nullptr)
      *rc = r;
    ::close(sv[1]);
    // sv[1] is closed, so reading ends at end of file with whatever reply was sent, or with
    // nothing.
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = ::read(sv[0], buf, sizeof buf)) > 0;)
      reply.append(buf, static_cast<std::size_t>(n));
    ::close(sv[0]);
    return reply;
  }

  // Returns a default error when the reply is not one, so the callers' comparisons fail instead of
  // dereferencing null.
  JSON_RPC_Response_Error error_of(const std::string& reply)
  {
    JSON_RPC_Object_var obj;
    std::string why;
    EXPECT_TRUE(json_rpc_from_text(reply, obj, why)) << reply;
    auto* e = json_rpc_cast<JSON_RPC_Response_Error>(obj);
    EXPECT_NE(e, nullptr) << reply;
    return e != nullptr ? *e : JSON_RPC_Response_Error();
  }

  // Builds a request with id 9 whose params point at the marker.
  std::string request(const std::string& method)
  {
    return R"({"jsonrpc": "2.0", "id": 9, "method": ")" + method + R"(", "params": {"marker": ")" +
           (dir_ / "marker") + R"("}})";
  }

  test_support::Temp_Dir dir_;
  test_support::Log_Capture log_;
};

}  // namespace

TEST_F(Servant_Server, TheBoundHandlerAnswersTheRequest)
{
  int rc = -1;
  std::string const reply = serve(request("test.wait"), &rc);
  EXPECT_EQ(rc, 0);
  json_spirit::Value v;
  ASSERT_TRUE(loads_json(reply, v)) << reply;
  EXPECT_EQ(v.get_obj().at("id"), json_spirit::Value(9));
  EXPECT_EQ(v.get_obj().at("result").get_obj().at("seen"), json_spirit::Value(true));
}

// Unparsable text gets -32700 and a request without an id gets -32600, both with a null id. A
// response sent as a request also gets -32600. An unknown method gets -32601, and a record whose
// library or factory cannot load gets -32603; these keep id 9.
TEST_F(Servant_Server, WhatTheServantCannotServeGetsItsStandardError)
{
  struct Case {
    std::string text;
    int code;
    json_spirit::Value id;
  } const cases[] = {
    {"not json", -32700, json_spirit::Value()},
    {R"({"jsonrpc": "2.0", "method": "test.wait"})", -32600, json_spirit::Value()},
    {R"({"jsonrpc": "2.0", "result": 1, "id": 9})", -32600, json_spirit::Value()},
    {request("no.such.method"), -32601, json_spirit::Value(9)},
    {request("test.nolib"), -32603, json_spirit::Value(9)},
    {request("test.nofactory"), -32603, json_spirit::Value(9)},
  };
  for (const auto& c : cases) {
    JSON_RPC_Response_Error e = error_of(serve(c.text));
    EXPECT_EQ(e.code, c.code) << c.text;
    EXPECT_EQ(e.id, c.id) << c.text;
  }
  EXPECT_TRUE(log_.contains(LM_ERROR, "No handler is bound to method 'no.such.method'"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "has no factory '_make_Nothing'"));
}

// With svc.conf gone, every method is unbound, so the request gets -32601.
TEST_F(Servant_Server, AMissingConfigurationBindsNothing)
{
  std::remove((dir_ / "svc.conf").c_str());
  EXPECT_EQ(error_of(serve(request("test.wait"))).code, -32601);
  EXPECT_TRUE(log_.contains(LM_ERROR, "is not wholly usable"));
}
