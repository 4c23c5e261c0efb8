/*
 * Tests of HTTP_Negotiate_Client against HTTP peers that check Negotiate tokens with the suite's
 * KDC, whose realm holds user1 and HTTP/localhost. port() starts one peer for each
 * mutual-authentication mode the first time that mode is asked for, and keeps it in peers_ until
 * the suite ends; TearDownTestSuite drops the peers before the KDC. Each test builds its options
 * with host_based, passing a cache name of its own, then checks the principal that /echo reports,
 * the HTTP status, the cache file's mode or the logged errors.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include "host/http/http_negotiate_client.h"
#include "testing/http_peer/http_peer_fixture.h"
#include "testing/kdc/kdc_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using json_spirit::Object;
using json_spirit::Value;

namespace {

typedef KRB5_GSS_Initiator::KRB5_Options Options;

// One realm for the suite, and SPNEGO peers started when a test first needs
// them (answer token sent, none, garbage).
class Negotiate : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    kdc_ = std::make_unique<test_peers::KDC_Fixture>();
    ASSERT_TRUE(kdc_->start()) << kdc_->error();
    ASSERT_TRUE(kdc_->add_principal("user1", kdc_->path("user1.keytab"))) << kdc_->error();
    ASSERT_TRUE(kdc_->add_principal("HTTP/localhost", kdc_->path("http.keytab"))) << kdc_->error();
    kdc_->use_in_this_process();
  }
  static void TearDownTestSuite()
  {
    // The peers are destroyed first, while the KDC they were started with still exists.
    peers_.clear();
    kdc_.reset();
  }

  // The mutual string picks the peer: the first call with a given string starts that peer, and
  // later calls reuse it.
  static unsigned short port(const char* mutual = "yes")
  {
    // operator[] inserts an empty pointer the first time a mode is named, which is what the check
    // below tests.
    std::unique_ptr<test_peers::HTTP_Peer>& peer = peers_[mutual];
    if (!peer) {
      peer = std::make_unique<test_peers::HTTP_Peer>();
      test_peers::HTTP_Peer::Options o;
      o.keytab = kdc_->path("http.keytab");
      o.mutual = mutual;
      o.environment = kdc_->environment();
      // A failed start is only an EXPECT, so the port of a peer that did not start is still
      // returned.
      EXPECT_TRUE(peer->start(o)) << peer->error();
    }
    return peer->port();
  }

  // user1's keytab and a cache that does not exist yet.
  static Options host_based(const std::string& cache)
  {
    Options o;
    o.spnego = true;
    o.name_type = KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE;
    o.name = "HTTP@localhost";
    o.client_keytab = kdc_->path("user1.keytab");
    o.ccache = kdc_->path(cache);
    return o;
  }

  static std::unique_ptr<test_peers::KDC_Fixture> kdc_;
  static std::map<std::string, std::unique_ptr<test_peers::HTTP_Peer>> peers_;
};

std::unique_ptr<test_peers::KDC_Fixture> Negotiate::kdc_;
std::map<std::string, std::unique_ptr<test_peers::HTTP_Peer>> Negotiate::peers_;

TEST_F(Negotiate, KeytabAndFreshCacheAuthenticateJsonRequests)
{
  Options o = host_based("fresh.ccache");
  JSON_RESTful_Client_var cli(new HTTP_Negotiate_Client("localhost", port(), false, o));

  Value echo;
  // No ticket is in the cache yet, so this first request must get the tickets from user1's keytab.
  ASSERT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
  EXPECT_EQ(cli->status(), 200);
  EXPECT_EQ(echo.get_obj().at("principal").get_str(), kdc_->principal("user1"));

  // The tickets went into the cache named by the options, privately.
  struct stat st;
  ASSERT_EQ(::stat(o.ccache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  // Bodies travel with the token; every request is authenticated afresh.
  Object doc{{"k", Value("v")}};
  ASSERT_TRUE(cli->put(HTTP_Request(HTTP_METHOD_PUT, "/json/doc"), Value(doc)));
  Value back;
  ASSERT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/json/doc"), back));
  EXPECT_EQ(back, Value(doc));
}

TEST_F(Negotiate, PrincipalNameTargetsTheHostHeader)
{
  Options o = host_based("principal.ccache");
  o.name_type = KRB5_GSS_Initiator::NT_PRINCIPAL_NAME;
  // With a principal name, the options name the client, so the service to target comes from the
  // host the client talks to.
  o.name = kdc_->principal("user1");

  // Connected by address, the service would be HTTP@127.0.0.1, which the
  // realm does not have; the Host header names the service's host.
  JSON_RESTful_Client_var by_address(new HTTP_Negotiate_Client("127.0.0.1", port(), false, o));
  {
    test_support::Log_Capture log;
    Value echo;
    EXPECT_FALSE(by_address->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
    EXPECT_EQ(by_address->status(), 401);
    EXPECT_TRUE(log.contains(LM_ERROR, "No Kerberos token for 'HTTP@127.0.0.1'"));
  }
  // With the Host header set to localhost:port, the target becomes HTTP@localhost, which the realm
  // has.
  by_address->set_header(HTTP_HEAD_HOST, ("localhost:" + std::to_string(port())).c_str());
  Value echo;
  ASSERT_TRUE(by_address->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
  EXPECT_EQ(echo.get_obj().at("principal").get_str(), kdc_->principal("user1"));
}

TEST_F(Negotiate, RawKerberosTokensAreAcceptedToo)
{
  Options o = host_based("raw.ccache");
  // Without SPNEGO the header carries a raw Kerberos token, and the peer accepts it too.
  o.spnego = false;
  JSON_RESTful_Client_var cli(new HTTP_Negotiate_Client("localhost", port(), false, o));
  Value echo;
  ASSERT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
  EXPECT_EQ(echo.get_obj().at("principal").get_str(), kdc_->principal("user1"));
}

TEST_F(Negotiate, OverTlsWithTheConfiguredAuthority)
{
  test_support::Temp_Dir dir;
  test_peers::Test_Certificates certs;
  std::string error;
  ASSERT_TRUE(certs.make(dir.path(), error)) << error;
  // This peer is started here rather than through port(), because it needs the generated
  // certificate and key.
  test_peers::HTTP_Peer tls_peer;
  test_peers::HTTP_Peer::Options po;
  po.keytab = kdc_->path("http.keytab");
  po.cert = certs.cert;
  po.key = certs.key;
  po.environment = kdc_->environment();
  ASSERT_TRUE(tls_peer.start(po)) << tls_peer.error();

  JSON_RESTful_Client_var cli(new HTTP_Negotiate_Client("localhost", tls_peer.port(), true, host_based("tls.ccache")));
  // The client trusts only the CA given here; the empty second field is left as is.
  cli->tls_options(HTTP_TLS_Options{certs.ca, ""});
  Value echo;
  ASSERT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
  EXPECT_EQ(echo.get_obj().at("principal").get_str(), kdc_->principal("user1"));

  cli->tls_options(HTTP_TLS_Options{certs.other_ca, ""});
  EXPECT_FALSE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
  // With a CA that did not sign the peer's certificate, the request fails with no HTTP status
  // recorded (0).
  EXPECT_EQ(cli->status(), 0);
}

TEST_F(Negotiate, WithoutUsableCredentialsTheServerSays401)
{
  ASSERT_TRUE(kdc_->add_principal("user2", kdc_->path("user2.keytab"))) << kdc_->error();
  // user2 is rekeyed after its keytab was written, so the keys in that keytab are stale.
  ASSERT_TRUE(kdc_->rekey("user2")) << kdc_->error();

  // SPNEGO gets the client's tickets while acquiring its credential, so
  // each case fails there, before any token exists.
  struct Case {
    const char* what;
    std::string keytab;
  } cases[] = {
    {"no keytab, empty cache", ""},
    {"missing keytab file", kdc_->path("absent.keytab")},
    {"stale keytab", kdc_->path("user2.keytab")},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A counter gives each case its own cache, none0.ccache onward, so one case's tickets cannot
    // help another.
    Options o = host_based("none" + std::to_string(n++) + ".ccache");
    o.client_keytab = c.keytab;
    JSON_RESTful_Client_var cli(new HTTP_Negotiate_Client("localhost", port(), false, o));
    test_support::Log_Capture log;
    Value reply;
    EXPECT_FALSE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), reply)) << c.what;
    EXPECT_EQ(cli->status(), 401) << c.what;
    // The body of the server's 401 is still parsed into reply, with error "unauthorized".
    EXPECT_EQ(reply.get_obj().at("error").get_str(), "unauthorized") << c.what;
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to acquire Kerberos credentials")) << c.what << ": " << log.text();
    EXPECT_TRUE(log.contains(LM_ERROR, "No Kerberos token for 'HTTP@localhost'")) << c.what;
    // No Authorization text is logged, which fits the client having no token to send.
    EXPECT_FALSE(log.contains("Authorization")) << c.what;
  }
}

TEST_F(Negotiate, ServerAnswerTokenMustCompleteTheContext)
{
  struct Case {
    const char* mutual;
    bool ok;
  } cases[] = {{"yes", true}, {"no", true}, {"garbage", false}};
  int n = 0;
  for (const auto& c : cases) {
    Options o = host_based("mutual" + std::to_string(n++) + ".ccache");
    // Each mode gets its own peer through port(c.mutual), and each case its own cache.
    JSON_RESTful_Client_var cli(new HTTP_Negotiate_Client("localhost", port(c.mutual), false, o));
    test_support::Log_Capture log;
    Value echo;
    EXPECT_EQ(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo), c.ok) << c.mutual;
    EXPECT_EQ(log.contains(LM_ERROR, "failed Kerberos mutual authentication"), !c.ok) << c.mutual;
  }
}

}  // namespace
