#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/http/http_response.h"
#include "host/http/json_restful_client.h"
#include "testing/http_peer/http_peer_fixture.h"
#include "testing/peer_support/loopback.h"
#include "tests/support/temp_dir.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class RestClient : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    files_ = std::make_unique<test_support::Temp_Dir>();
    std::FILE* f = std::fopen((*files_ / "answer.json").c_str(), "w");
    std::fputs("{\"answer\":42}", f);
    std::fclose(f);
    peer_ = std::make_unique<test_peers::HTTP_Peer>();
    test_peers::HTTP_Peer::Options o;
    o.files_dir = files_->path();
    ASSERT_TRUE(peer_->start(o)) << peer_->error();
  }
  static void TearDownTestSuite()
  {
    peer_.reset();
    files_.reset();
  }

  static JSON_RESTful_Client_var client()
  {
    return JSON_RESTful_Client_var(new JSON_RESTful_Client("127.0.0.1", peer_->port(), false));
  }

  static std::unique_ptr<test_support::Temp_Dir> files_;
  static std::unique_ptr<test_peers::HTTP_Peer> peer_;
};

std::unique_ptr<test_support::Temp_Dir> RestClient::files_;
std::unique_ptr<test_peers::HTTP_Peer> RestClient::peer_;

TEST_F(RestClient, JsonPutGetDeleteRoundTripWithStatus)
{
  JSON_RESTful_Client_var cli = client();
  Object doc{{"name", Value("a b")}, {"n", Value(7)}, {"list", Value(Array{Value(true), Value()})}};

  Value reply;
  ASSERT_TRUE(cli->put(HTTP_Request(HTTP_METHOD_PUT, "/json/k1"), Value(doc), &reply));
  EXPECT_EQ(cli->status(), 200);
  EXPECT_EQ(reply.get_obj().at("stored").get_str(), "k1");

  Value got;
  ASSERT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/json/k1"), got));
  EXPECT_EQ(got, Value(doc));

  ASSERT_TRUE(cli->del(HTTP_Request(HTTP_METHOD_DELETE, "/json/k1")));
  EXPECT_EQ(cli->status(), 200);

  // An error status fails the call, and its JSON body still reaches the caller.
  Value missing;
  EXPECT_FALSE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/json/k1"), &missing));
  EXPECT_EQ(cli->status(), 404);
  EXPECT_EQ(missing.get_obj().at("error").get_str(), "not found");
}

TEST_F(RestClient, QueryHeadersAndBodilessPut)
{
  JSON_RESTful_Client_var cli = client();
  cli->set_header(HTTP_HEAD_X_ACCESS_KEY, "default-key");
  HTTP_Request req(HTTP_METHOD_PUT, "/echo");
  req.query_string_buffer() = "user.name=hdfs&op=RENAME&destination=%2fb";
  req.headers().put("X-Test", "mine");
  Value echo;
  ASSERT_TRUE(cli->put(req, &echo));
  const Object& e = echo.get_obj();
  EXPECT_EQ(e.at("method").get_str(), "PUT");
  EXPECT_EQ(e.at("query").get_str(), "user.name=hdfs&op=RENAME&destination=%2fb");
  EXPECT_TRUE(e.at("body").is_null());
  EXPECT_EQ(e.at("headers").get_obj().at("X-Access-Key").get_str(), "default-key");
  EXPECT_EQ(e.at("headers").get_obj().at("X-Test").get_str(), "mine");

  // A request's own header wins over the client's default of the same name.
  HTTP_Request own(HTTP_METHOD_GET, "/echo");
  own.headers().put(HTTP_HEAD_X_ACCESS_KEY, "request-key");
  ASSERT_TRUE(cli->get(own, echo));
  EXPECT_EQ(echo.get_obj().at("headers").get_obj().at("X-Access-Key").get_str(), "request-key");
}

TEST_F(RestClient, ContentTypeIsCheckedUnlessSkipped)
{
  JSON_RESTful_Client_var cli = client();
  Value v;
  test_support::Log_Capture log;
  EXPECT_FALSE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/files/answer.json"), v));
  EXPECT_EQ(cli->status(), 200);
  EXPECT_TRUE(log.contains(LM_ERROR, "Unexpected Content-Type 'application/octet-stream'"));
  cli->skip_content_type(true);
  ASSERT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/files/answer.json"), v));
  EXPECT_EQ(v.get_obj().at("answer").get_int(), 42);
}

TEST_F(RestClient, RawSendReportsStatus)
{
  JSON_RESTful_Client_var cli = client();
  struct Case {
    const char* uri;
    bool ok;
    int status;
  } cases[] = {{"/status/204", true, 204}, {"/status/500", false, 500}, {"/nowhere", false, 404}};
  for (const auto& c : cases) {
    HTTP_Response r;
    EXPECT_EQ(cli->send(HTTP_Request(HTTP_METHOD_DELETE, c.uri), r), c.ok) << c.uri;
    EXPECT_EQ(r.status(), c.status);
    EXPECT_EQ(cli->status(), c.status);
    EXPECT_TRUE(r.keep_alive());
  }
}

TEST_F(RestClient, RedirectsStayOnTheSameServer)
{
  std::string const self = "http://127.0.0.1:" + std::to_string(peer_->port());
  std::string const other = "http://localhost:" + std::to_string(peer_->port());
  struct Case {
    const char* uri;
    std::string to;
    bool followed;
    const char* method;  // as the echo saw it
  } cases[] = {
    {"/redirect/307", "/echo", true, "PUT"},
    {"/redirect/308", self + "/echo", true, "PUT"},
    {"/redirect/303", "/echo", true, "GET"},
    {"/redirect/307", other + "/echo", false, ""},
  };
  JSON_RESTful_Client_var cli = client();
  cli->set_header(HTTP_HEAD_X_ACCESS_KEY, "redirect-key");
  for (const auto& c : cases) {
    HTTP_Request req(HTTP_METHOD_PUT, c.uri);
    req.query_string_buffer() = "to=" + c.to;
    test_support::Log_Capture log;
    Value reply;
    EXPECT_EQ(cli->put(req, Value(Object{{"k", Value(1)}}), &reply), c.followed) << c.uri << " " << c.to;
    if (c.followed) {
      EXPECT_EQ(reply.get_obj().at("path").get_str(), "/echo");
      EXPECT_EQ(reply.get_obj().at("method").get_str(), c.method);
      EXPECT_EQ(reply.get_obj().at("headers").get_obj().at("X-Access-Key").get_str(), "redirect-key");
    } else {
      EXPECT_EQ(cli->status(), 307);
      EXPECT_TRUE(log.contains(LM_WARNING, "to another server (http://localhost:"));
    }
  }
}

TEST_F(RestClient, NoServerIsAFailureWithoutStatus)
{
  unsigned short port = test_peers::free_loopback_port(false);
  JSON_RESTful_Client_var cli(new JSON_RESTful_Client("127.0.0.1", port, false, true, 5, 5, 5, 0));
  cli->set_header(HTTP_HEAD_X_ACCESS_KEY, "s3cr3t-access-key");
  test_support::Log_Capture log;
  Value v;
  EXPECT_FALSE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/json/x?token=q-secret"), v));
  EXPECT_EQ(cli->status(), 0);
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to GET http://127.0.0.1:" + std::to_string(port) + "/json/x:"));
  EXPECT_FALSE(log.contains("s3cr3t-access-key"));
  EXPECT_FALSE(log.contains("q-secret"));
}

class TlsRestClient : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    dir_ = std::make_unique<test_support::Temp_Dir>();
    std::string error;
    ASSERT_TRUE(certs_.make(dir_->path(), error)) << error;
    peer_ = std::make_unique<test_peers::HTTP_Peer>();
    test_peers::HTTP_Peer::Options o;
    o.cert = certs_.cert;
    o.key = certs_.key;
    ASSERT_TRUE(peer_->start(o)) << peer_->error();
  }
  static void TearDownTestSuite()
  {
    peer_.reset();
    dir_.reset();
  }

  static std::unique_ptr<test_support::Temp_Dir> dir_;
  static test_peers::Test_Certificates certs_;
  static std::unique_ptr<test_peers::HTTP_Peer> peer_;
};

std::unique_ptr<test_support::Temp_Dir> TlsRestClient::dir_;
test_peers::Test_Certificates TlsRestClient::certs_;
std::unique_ptr<test_peers::HTTP_Peer> TlsRestClient::peer_;

TEST_F(TlsRestClient, PeerIsVerifiedAgainstTheConfiguredAuthority)
{
  struct Case {
    const char* host;
    std::string ca;  // empty: the process default (system store)
    bool ok;
  } cases[] = {
    {"localhost", certs_.ca, true},
    {"127.0.0.1", certs_.ca, true},
    {"localhost", certs_.other_ca, false},
    {"localhost", "", false},
  };
  for (const auto& c : cases) {
    JSON_RESTful_Client_var cli(new JSON_RESTful_Client(c.host, peer_->port(), true));
    if (!c.ca.empty())
      cli->tls_options(HTTP_TLS_Options{c.ca, ""});
    test_support::Log_Capture log;
    Value echo;
    EXPECT_EQ(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo), c.ok) << c.host << " " << c.ca;
    if (c.ok) {
      EXPECT_EQ(echo.get_obj().at("method").get_str(), "GET");
    } else {
      EXPECT_EQ(cli->status(), 0);
      EXPECT_TRUE(log.contains(LM_ERROR, "Failed to GET https://localhost:"));
    }
  }
}

TEST_F(TlsRestClient, ProcessDefaultAuthorityApplies)
{
  HTTP_TLS_Options const saved = HTTP_TLS_Options::defaults();
  HTTP_TLS_Options::set_defaults(HTTP_TLS_Options{certs_.ca, ""});
  JSON_RESTful_Client_var cli(new JSON_RESTful_Client("localhost", peer_->port(), true));
  HTTP_TLS_Options::set_defaults(saved);
  Value echo;
  EXPECT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
  // Plain HTTP to a TLS port is no answer at all.
  JSON_RESTful_Client_var plain(new JSON_RESTful_Client("localhost", peer_->port(), false, true, 5, 5, 5, 0));
  EXPECT_FALSE(plain->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
}

}  // namespace
