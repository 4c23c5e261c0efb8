/*
 * Integration tests of the backup-server peer over HTTP. One peer serves the whole suite and is
 * started with a single access key. Before each test, SetUp clears the peer's request log and
 * opens a fresh session. send() attaches the key header unless `key` is null, and a failed
 * exchange is flagged without stopping the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/http/http_session.h"
#include "testing/backup_server/backup_server_peer.h"

namespace {

// The peer's own promises that the module's tests lean on: control needs
// its token, secrets never reach its log, malformed calls get JSON-RPC
// errors.
class BackupServerPeer : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    peer_ = new test_peers::Backup_Server_Peer;
    test_peers::Backup_Server_Peer::Options o;
    o.access_keys = {"peer-key-1"};
    // If the start fails, the ASSERT returns from this method but peer_ stays set, so the tests
    // still run against a peer that never started.
    ASSERT_TRUE(peer_->start(o)) << peer_->error();
  }
  static void TearDownTestSuite()
  {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override
  {
    // Clearing the log lets each test see only its own requests; the check stops the test when the
    // peer is missing or the clear fails.
    ASSERT_TRUE(peer_ != nullptr && peer_->clear_requests());
    session_ = HTTP_Session_Factory::create("127.0.0.1", peer_->port(), false, nullptr, 0, nullptr, true, 30, 30, 30,
                                            0);
    ASSERT_TRUE(session_);
  }

  HTTP_Response send(int method, const char* uri, const std::string* body, const char* key = "peer-key-1")
  {
    HTTP_Request request(method, uri);
    if (key != nullptr)
      request.headers().put(HTTP_HEAD_X_ACCESS_KEY, key);
    HTTP_Response response;
    // Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function that
    // yields a value.
    EXPECT_TRUE(session_->exchange(request, body, response));
    return response;
  }

  static test_peers::Backup_Server_Peer* peer_;
  HTTP_Session_var session_;
};

test_peers::Backup_Server_Peer* BackupServerPeer::peer_ = nullptr;

}  // namespace

TEST_F(BackupServerPeer, ControlNeedsItsToken)
{
  std::string const record = R"({"uuid": "c"})";
  // The access key alone is refused with 403 on a control path, while the peer's own put_record,
  // using the control token, succeeds.
  EXPECT_EQ(send(HTTP_METHOD_PUT, "/_control/records/cluster/c", &record).status(), 403);
  EXPECT_TRUE(peer_->put_record("cluster", "c", record)) << peer_->error();
  // Control requests stay out of the request log.
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(BackupServerPeer, SecretsInCallsAreMaskedInTheLog)
{
  std::string const call =
    R"({"jsonrpc": "2.0", "id": 7, "method": "no.such", "params": {"user": "u", "password": "pw-in-params"}})";
  HTTP_Response r = send(HTTP_METHOD_POST, "/v5/jsonrpc", &call);
  EXPECT_EQ(r.status(), 200);
  // An unknown method still gets HTTP 200; the failure is the JSON-RPC error -32601, method not
  // found, in the body.
  EXPECT_NE(r.body().find("-32601"), std::string::npos) << r.body();
  auto const reqs = peer_->requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].rpc_method, "no.such");
  // The logged line shows the password as "<redacted>", and neither the password nor the access
  // key appears anywhere in the log.
  EXPECT_NE(reqs[0].line.find("<redacted>"), std::string::npos) << reqs[0].line;
  EXPECT_EQ(peer_->request_log().find("pw-in-params"), std::string::npos);
  EXPECT_EQ(peer_->request_log().find("peer-key-1"), std::string::npos);
}

TEST_F(BackupServerPeer, MalformedCallsAndRefusals)
{
  std::string const garbage = "{not json";
  HTTP_Response r = send(HTTP_METHOD_POST, "/v5/jsonrpc", &garbage);
  // -32700 is the JSON-RPC parse error; the next call's array params give -32602, invalid params.
  EXPECT_NE(r.body().find("-32700"), std::string::npos) << r.body();
  std::string const bad_params = R"({"jsonrpc": "2.0", "id": 1, "method": "hadoop.query", "params": [1]})";
  r = send(HTTP_METHOD_POST, "/v5/jsonrpc", &bad_params);
  EXPECT_NE(r.body().find("-32602"), std::string::npos) << r.body();
  // The same call with no access key is refused with 401 before it is parsed.
  EXPECT_EQ(send(HTTP_METHOD_POST, "/v5/jsonrpc", &bad_params, nullptr).status(), 401);
  // An encoded "../" in the file name is refused with 400, and an unknown path gets 404.
  EXPECT_EQ(send(HTTP_METHOD_GET, "/v5/hadoop/upload_file/..%2F..%2Fetc%2Fpasswd", nullptr).status(), 400);
  EXPECT_EQ(send(HTTP_METHOD_GET, "/v5/nowhere", nullptr).status(), 404);
}
