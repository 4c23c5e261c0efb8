#include <gtest/gtest.h>

#include <string>

#include "host/agent/global_json_rpc.h"
#include "host/agent/host_manager.h"
#include "host/agent/instance_info.h"
#include "host/agent/websocket_options.h"
#include "testing/peer_support/loopback.h"
#include "tests/hadoop/common/backupd_peer_fixture.h"
#include "tests/support/log_capture.h"

namespace {

class GlobalJsonRpc : public test_support::Backupd_Peer_Test {
protected:
  static json_spirit::Value params(const char* resource)
  {
    return json_spirit::Value(json_spirit::Object{{"resource_uuid", resource}});
  }
};

}  // namespace

TEST_F(GlobalJsonRpc, ResultKindIsChecked)
{
  ASSERT_TRUE(peer().put_instances("res-1", R"([{"uuid": "i-1"}])"));
  json_spirit::Value result;
  ASSERT_TRUE(global_json_rpc("instance.query", params("res-1"), -1, result, json_spirit::array_type, -1));
  ASSERT_EQ(result.get_array().size(), 1u);
  ASSERT_TRUE(global_json_rpc("instance.query", params("res-1"), 5, result, json_spirit::null_type, -1));

  test_support::Log_Capture log;
  EXPECT_FALSE(global_json_rpc("instance.query", params("res-1"), -1, result, json_spirit::obj_type, -1));
  EXPECT_TRUE(log.contains(LM_ERROR, "JSON-RPC 'instance.query': the result is a array, not a object.")) << log.text();

  json_spirit::Array instances;
  ASSERT_TRUE(get_instance_info("res-unknown", instances));
  EXPECT_TRUE(instances.empty());
}

TEST_F(GlobalJsonRpc, ErrorsAreLoggedAndAnswersNotRepeated)
{
  json_spirit::Value result;
  {
    test_support::Log_Capture log;
    EXPECT_FALSE(global_json_rpc("no.such.method", params("x"), -1, result, json_spirit::null_type, 3));
    EXPECT_TRUE(log.contains(LM_ERROR, "JSON-RPC 'no.such.method' failed at the backup server: -32601 Method not found"))
      << log.text();
  }
  {
    ASSERT_TRUE(peer().fail("rpc/instance.query", 1, 503));
    test_support::Log_Capture log;
    EXPECT_FALSE(global_json_rpc("instance.query", params("x"), -1, result, json_spirit::null_type, 3));
    EXPECT_TRUE(log.contains(LM_ERROR, "the backup server answered HTTP status 503")) << log.text();
  }
  EXPECT_EQ(peer().requests().size(), 2u);
}

TEST_F(GlobalJsonRpc, CredentialsFollowTheHostSettings)
{
  Host_Manager* host = Host_Manager::instance();
  json_spirit::Value result;
  struct Case {
    const char* what;
    const char* access_key;
    const char* node_key;
    bool on_backupd;
    bool with_local_proof;
    const char* auth;  // what the peer saw; nullptr: nothing sent
    bool ok;
  };
  const Case cases[] = {
    {"access key", ACCESS_KEY, "", false, false, "access-key", true},
    {"wrong access key", "wrong-key", "", false, true, "refused", false},
    {"node key inside the backup server", "wrong-key", NODE_ACCESS_KEY, true, false, "access-key", true},
    {"local proof without a key", "", "", false, true, "local-auth", true},
    {"nothing to offer", "", "", false, false, nullptr, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(peer().clear_requests());
    host->access_key(c.access_key);
    host->node_access_key(c.node_key);
    host->on_backupd(c.on_backupd);
    host->local_auth_file(c.with_local_proof ? (suite_dir() / "local_auth").c_str() : nullptr);
    test_support::Log_Capture log;
    EXPECT_EQ(global_json_rpc("instance.query", params("x"), -1, result, json_spirit::null_type, -1), c.ok) << c.what;
    auto const reqs = peer().requests();
    if (c.auth == nullptr) {
      EXPECT_TRUE(reqs.empty()) << c.what;
    } else {
      ASSERT_EQ(reqs.size(), 1u) << c.what;
      EXPECT_EQ(reqs[0].auth, c.auth) << c.what;
    }
    EXPECT_FALSE(log.contains("wrong-key")) << c.what;
    EXPECT_FALSE(log.contains(NODE_ACCESS_KEY)) << c.what;
  }
}

TEST_F(GlobalJsonRpc, NoAnswerIsRetriedWithinTheCount)
{
  json_spirit::Value result;
  unsigned short const nobody = test_peers::free_loopback_port(false);
  ASSERT_NE(nobody, 0);
  WebSocket_Options::instance()->port(nobody);
  test_support::Log_Capture log;
  EXPECT_FALSE(global_json_rpc("instance.query", params("x"), 2, result, json_spirit::null_type, 2));
  EXPECT_TRUE(log.contains(LM_INFO, "Retry(1) ")) << log.text();
  EXPECT_TRUE(log.contains(LM_INFO, "Retry(2) ")) << log.text();
  EXPECT_FALSE(log.contains("Retry(3) "));
  EXPECT_TRUE(log.contains(LM_ERROR, "JSON-RPC 'instance.query': no answer from the backup server")) << log.text();

  log.clear();
  WebSocket_Options::instance()->host("");
  EXPECT_FALSE(global_json_rpc("instance.query", params("x"), -1, result, json_spirit::null_type, -1));
  EXPECT_TRUE(log.contains(LM_ERROR, "no backup server is configured")) << log.text();
}
