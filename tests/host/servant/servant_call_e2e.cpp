// Servant calls through the real starter process.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>

#include "host/jsonrpc/json_rpc_object.h"
#include "host/servant/servant.h"
#include "host/servant/servant_environment.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_records.h"
#include "tests/support/scoped_env.h"
#include "tests/support/servant_root.h"

using test_support::Log_Records;
using test_support::Scoped_Env;
using test_support::Servant_Root;

namespace {

// Binds three probe methods: test.env reports the servant's environment, names and open
// descriptors; test.die dies mid-call; test.wait waits for a marker file.
class Servant_Call : public ::testing::Test {
protected:
  Servant_Call()
  {
    root_.bind("test.env", test_support::probe_library(), "_make_Env_Probe_Handler");
    root_.bind("test.die", test_support::probe_library(), "_make_Die_Probe_Handler");
    root_.bind("test.wait", test_support::probe_library(), "_make_Wait_Probe_Handler");
  }

  // The request is handed to JSON_RPC_Object_var, and a new Servant is built for each call, so
  // parallel calls share no Servant. The reply is null when the servant gave none; `records`
  // receives the servant's log lines.
  JSON_RPC_Object_var call(const std::string& method, const json_spirit::Object& params,
                           std::shared_ptr<Log_Records> records = nullptr)
  {
    auto* request = new JSON_RPC_Request();
    request->method = method;
    request->params = json_spirit::Value(params);
    Servant servant("starter", root_.conf_path().c_str(), nullptr, nullptr, "hadoop", records, 1);
    return servant.call(JSON_RPC_Object_var(request));
  }

  // The wait probe ends once `marker` exists, looking for it for at most `max_ms`, and reports
  // "seen".
  json_spirit::Object wait_params(long max_ms) const
  {
    json_spirit::Object p;
    p["marker"] = root_.root() + "/marker";
    p["max_ms"] = max_ms;
    return p;
  }

  Servant_Root root_;
};

}  // namespace

TEST_F(Servant_Call, TheReplyComesBackAndTheServantLogReachesTheCallback)
{
  auto records = std::make_shared<Log_Records>();
  JSON_RPC_Object_var reply = call("test.env", json_spirit::Object(), records);
  auto* response = json_rpc_cast<JSON_RPC_Response>(reply);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->result.get_obj().at("env").get_obj().at("COMPONENT"), json_spirit::Value("agent"));
  EXPECT_TRUE(records->contains(LM_DEBUG, "Serving 'test.env' with _make_Env_Probe_Handler"));
}

// The three Scoped_Env values are set in the caller only. KRB5CCNAME and CLASSPATH must not reach
// the servant, while LANG must, as an allow-list entry.
TEST_F(Servant_Call, TheServantStartsFromTheAllowListAndHoldsOnlyItsOwnSocket)
{
  Scoped_Env cache("KRB5CCNAME", "FILE:/tmp/not-for-servants");
  Scoped_Env classpath("CLASSPATH", "/not/for/servants");
  Scoped_Env lang("LANG", "C.UTF-8");
  JSON_RPC_Object_var reply = call("test.env", json_spirit::Object());
  auto* response = json_rpc_cast<JSON_RPC_Response>(reply);
  ASSERT_NE(response, nullptr);
  const json_spirit::Object& result = response->result.get_obj();

  // Every name the servant sees must be in the allow list or be COMPONENT.
  std::set<std::string> allowed{"COMPONENT"};
  for (const char* const* n = SERVANT_ENV_ALLOW_LIST; *n != nullptr; ++n)
    allowed.insert(*n);
  std::set<std::string> names;
  for (const auto& n : result.at("names").get_array())
    names.insert(n.get_str());
  for (const auto& n : names)
    EXPECT_EQ(allowed.count(n), 1u) << n;
  EXPECT_EQ(names.count("LANG"), 1u);
  EXPECT_EQ(names.count("VANTREL3_ROOT"), 1u);
  EXPECT_TRUE(result.at("env").get_obj().at("CLASSPATH").is_null());

  // Above 0, 1 and 2 the servant holds its request socket and nothing of
  // its caller's (the dynamic loader's and sanitizer's own files aside).
  int sockets = 0, pipes = 0;
  // rfind(prefix, 0) == 0 is a prefix test on each descriptor's target.
  for (const auto& fd : result.at("fds").get_array()) {
    sockets += fd.get_str().rfind("socket:", 0) == 0;
    pipes += fd.get_str().rfind("pipe:", 0) == 0;
  }
  // On failure, prints how many descriptors the servant reported.
  EXPECT_EQ(sockets, 1) << json_spirit::Value(result.at("fds")).get_array().size();
  EXPECT_EQ(pipes, 0);
}

// `log` captures the caller's own log, and `records` the lines forwarded from the servant.
TEST_F(Servant_Call, AServantThatDiesMidCallGivesNoReplyAndItsLastWords)
{
  test_support::Log_Capture log;
  auto records = std::make_shared<Log_Records>();
  JSON_RPC_Object_var reply = call("test.die", json_spirit::Object(), records);
  EXPECT_EQ(reply.get(), nullptr);
  EXPECT_TRUE(records->contains(LM_ERROR, "probe: dying"));
  EXPECT_TRUE(log.contains(LM_ERROR, "ended killed by signal 9"));
  EXPECT_TRUE(log.contains(LM_ERROR, "without a reply to 'test.die'"));
}

TEST_F(Servant_Call, ParallelCallsDoNotWaitForEachOther)
{
  // The waiting servant ends only once the marker exists, and the marker is
  // made only after the dying servant's call has returned: had that call
  // waited for the other servant, the waiting one would report no marker.
  auto waiting = std::async(std::launch::async, [this] { return call("test.wait", wait_params(20000)); });
  // The dying servant's call must return null before the marker is written.
  EXPECT_EQ(call("test.die", json_spirit::Object()).get(), nullptr);
  // Writes an empty marker file; only its existence matters to the wait probe.
  std::ofstream(root_.root() + "/marker") << "";
  JSON_RPC_Object_var reply = waiting.get();
  auto* response = json_rpc_cast<JSON_RPC_Response>(reply);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->result.get_obj().at("seen"), json_spirit::Value(true));
}

// The marker exists before either call and max_ms is 0, so both waits find it at once.
TEST_F(Servant_Call, TwoCallsInParallelBothComplete)
{
  std::ofstream(root_.root() + "/marker") << "";
  auto first = std::async(std::launch::async, [this] { return call("test.wait", wait_params(0)); });
  auto second = std::async(std::launch::async, [this] { return call("test.wait", wait_params(0)); });
  for (auto* f : {&first, &second}) {
    JSON_RPC_Object_var reply = f->get();
    auto* response = json_rpc_cast<JSON_RPC_Response>(reply);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->result.get_obj().at("seen"), json_spirit::Value(true));
  }
}

// An unbound method gets a -32601 error reply. A starter that cannot be found gives no reply at
// all and logs the start failure.
TEST_F(Servant_Call, ErrorRepliesAndMissingProgramsAreReported)
{
  test_support::Log_Capture log;
  JSON_RPC_Object_var reply = call("no.such.method", json_spirit::Object());
  auto* error = json_rpc_cast<JSON_RPC_Response_Error>(reply);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, -32601);

  auto* request = new JSON_RPC_Request();
  request->method = "test.env";
  Servant missing("no-such-starter", root_.conf_path().c_str(), nullptr, nullptr, "hadoop", nullptr, 1);
  EXPECT_EQ(missing.call(JSON_RPC_Object_var(request)).get(), nullptr);
  EXPECT_TRUE(log.contains(LM_ERROR, "failed to start '")) << log.text();
}
