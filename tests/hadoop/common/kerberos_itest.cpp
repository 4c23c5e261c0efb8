/*
 * Integration tests of the Kerberos helpers against a real KDC fixture, SPNEGO HTTP peers and the
 * backup-server peer that serves uploaded keytabs. The suite creates the realm, principals and
 * keytabs once. Each test gets its own krb5_test::Root and a replay-cache setting of none. Tests
 * write krb5.conf through add_realm_to_krb5_conf, either to the process-wide file or to a
 * per-cluster file. Clients are built with set_kerberos_options and JSON_RESTful_Client_Factory.
 * The tests check tickets, where ccaches and keytabs land and their modes, and the refusal of
 * injected text. They also check that each client keeps its own cluster's configuration after
 * KRB5_CONFIG moves elsewhere.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hadoop/common/cluster_info.h"
#include "hadoop/common/json_restful_client_factory.h"
#include "hadoop/common/krb5_conf_edits.h"
#include "hadoop/common/krb5_files.h"
#include "hadoop/common/krb5_options.h"
#include "hadoop/hdfs_client/hdfs_kerberos_ticket.h"
#include "host/http/http_file_uri_map.h"
#include "host/http/http_negotiate_client.h"
#include "testing/http_peer/http_peer_fixture.h"
#include "testing/kdc/kdc_fixture.h"
#include "testing/peer_support/peer_process.h"
#include "tests/hadoop/common/backupd_peer_fixture.h"
#include "tests/hadoop/common/krb5_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using json_spirit::Object;
using json_spirit::Value;
using krb5_test::values;
using Options = KRB5_GSS_Initiator::KRB5_Options;
using Strings = std::vector<std::string>;

namespace {

// One realm for the suite (user1 with its keytab, user2 whose keytab went
// stale, the HTTP service of localhost); the keytabs as uploads of the
// backup-server peer and, for the tests that run as the backup server
// itself, in its upload directory; SPNEGO peers, plain and (when a test
// first needs it) TLS.
class Kerberos : public test_support::Backupd_Peer_Test {
protected:
  // The order matters. The KDC must run before principals are added, and user2 is rekeyed after
  // its keytab is written. The keytabs are uploaded to the peer before any test fetches them.
  static void SetUpTestSuite()
  {
    Backupd_Peer_Test::SetUpTestSuite();
    kdc_ = std::make_unique<test_peers::KDC_Fixture>();
    ASSERT_TRUE(kdc_->start()) << kdc_->error();
    uploads_ = std::make_unique<test_support::Temp_Dir>();
    ASSERT_TRUE(kdc_->add_principal("user1", *uploads_ / "user1.keytab")) << kdc_->error();
    ASSERT_TRUE(kdc_->add_principal("user2", *uploads_ / "user2.keytab")) << kdc_->error();
    // Rekeying after export leaves user2.keytab holding an old key, which later tests use as stale
    // credentials.
    ASSERT_TRUE(kdc_->rekey("user2")) << kdc_->error();
    // The keytab of the HTTP service principal stays in the KDC directory for the SPNEGO peers to
    // use.
    ASSERT_TRUE(kdc_->add_principal("HTTP/localhost", kdc_->path("http.keytab"))) << kdc_->error();
    HTTP_File_URI_Map::instance()->bind("/v5/hadoop/upload_file",
                                        std::make_unique<HTTP_File_URI_Entry>(uploads_->path()));
    for (const char* keytab : {"user1.keytab", "user2.keytab"})
      ASSERT_TRUE(peer().put_file(keytab, krb5_test::read_file(*uploads_ / keytab))) << peer().error();
    spnego_ = start_peer(false);
  }

  // A SPNEGO peer for localhost, plain or with a certificate of certs_.
  static std::unique_ptr<test_peers::HTTP_Peer> start_peer(bool tls)
  {
    test_peers::HTTP_Peer::Options o;
    o.keytab = kdc_->path("http.keytab");
    o.environment = kdc_->environment();
    if (tls) {
      // The certificates live in static members, so the TLS test can still read certs_.ca and
      // certs_.other_ca after the peer has started.
      certs_dir_ = std::make_unique<test_support::Temp_Dir>();
      std::string error;
      EXPECT_TRUE(certs_.make(certs_dir_->path(), error)) << error;
      o.cert = certs_.cert;
      o.key = certs_.key;
    }
    auto peer = std::make_unique<test_peers::HTTP_Peer>();
    EXPECT_TRUE(peer->start(o)) << peer->error();
    return peer;
  }
  static void TearDownTestSuite()
  {
    // Peers stop before the KDC, and the base suite is torn down last, reversing the set-up order.
    spnego_.reset();
    tls_spnego_.reset();
    kdc_.reset();
    Backupd_Peer_Test::TearDownTestSuite();
  }

  // root_ gives this test its own var paths under the backupd root. rcache_ sets KRB5RCACHETYPE to
  // none.
  Kerberos() : root_("backupd"), rcache_("KRB5RCACHETYPE", "none") {}

  // The record of a cluster in this realm.
  static Object attrs(const std::string& keytab, const std::string& principal = "user1",
                      const std::string& kdc = std::string())
  {
    std::string const kdc_list = kdc.empty() ? "127.0.0.1:" + std::to_string(kdc_->port()) : kdc;
    return Object{{"kerberos", Object{{"keytab", keytab},
                                      {"hdfs_rest_api_principal", principal},
                                      {"hdfs_rpc_api_principal", principal},
                                      {"udp_preference_limit", 1},
                                      {"realm", Object{{"name", kdc_->realm()},
                                                       {"kdc", kdc_list},
                                                       {"admin_server", "127.0.0.1:749"}}}}}};
  }

  // kinit with a keytab against the given krb5.conf; the principal the
  // new cache holds, or the tools' output on failure.
  static bool kinit(const std::string& krb5_conf, const std::string& keytab, const std::string& principal,
                    const std::string& ccache, std::string& out)
  {
    // The tools get their own environment: this krb5.conf, a file ccache and no replay cache.
    std::vector<std::string> const env = {"KRB5_CONFIG=" + krb5_conf, "KRB5CCNAME=FILE:" + ccache,
                                          "KRB5RCACHETYPE=none"};
    if (test_peers::run_command({"/usr/bin/kinit", "-kt", keytab, principal}, env, &out, 30000) != 0)
      return false;
    // Success needs both kinit to exit 0 and klist to show the expected default principal.
    return test_peers::run_command({"/usr/bin/klist", "-c", "FILE:" + ccache}, env, &out, 30000) == 0 &&
           out.find("Default principal: " + principal) != std::string::npos;
  }

  // A SPNEGO client for the cluster made by the factory, as the WebHDFS and
  // JMX clients make theirs.
  JSON_RESTful_Client_var client(const std::string& cluster, const Object& ea, unsigned short port, bool ssl)
  {
    Options o;
    // The realm is written to the cluster's krb5.conf before the options are built.
    EXPECT_TRUE(add_realm_to_krb5_conf(ea, cluster.c_str()));
    EXPECT_TRUE(set_kerberos_options(cluster, "nn1", "localhost", ea, HDFS_KRB_SRV_HTTP, o));
    // For the HTTP service on localhost, the GSS target name is HTTP@localhost.
    EXPECT_EQ(o.name, "HTTP@localhost");
    JSON_RESTful_Client_var cli =
      JSON_RESTful_Client_Factory::create("localhost", port, ssl, AUTH_TYPE_KERBEROS, o, cluster.c_str());
    EXPECT_NE(cli.get(), nullptr);
    return cli;
  }

  static std::unique_ptr<test_peers::KDC_Fixture> kdc_;
  static std::unique_ptr<test_support::Temp_Dir> uploads_;
  static std::unique_ptr<test_support::Temp_Dir> certs_dir_;
  static test_peers::Test_Certificates certs_;
  static std::unique_ptr<test_peers::HTTP_Peer> spnego_;
  static std::unique_ptr<test_peers::HTTP_Peer> tls_spnego_;

  krb5_test::Root root_;
  test_support::Scoped_Env rcache_;
  test_support::Temp_Dir scratch_;
};

std::unique_ptr<test_peers::KDC_Fixture> Kerberos::kdc_;
std::unique_ptr<test_support::Temp_Dir> Kerberos::uploads_;
std::unique_ptr<test_support::Temp_Dir> Kerberos::certs_dir_;
test_peers::Test_Certificates Kerberos::certs_;
std::unique_ptr<test_peers::HTTP_Peer> Kerberos::spnego_;
std::unique_ptr<test_peers::HTTP_Peer> Kerberos::tls_spnego_;

TEST_F(Kerberos, BothKrb5ConfFilesServeKinit)
{
  Object const ea = attrs("user1.keytab");
  // nullptr writes the global file; c1 gets its own file, and the udp limit goes only to c1's.
  ASSERT_TRUE(add_realm_to_krb5_conf(ea, nullptr));
  ASSERT_TRUE(add_realm_to_krb5_conf(ea, "c1"));
  ASSERT_TRUE(set_udp_preference_limit_to_krb5_conf(ea, "c1"));
  std::string const global = root_.var("hadoop/krb5.conf");
  std::string const cluster = root_.var("hadoop/c1/krb5.conf");
  // Writing the global file points KRB5_CONFIG at it.
  EXPECT_STREQ(std::getenv("KRB5_CONFIG"), global.c_str());

  // Both files carry the realm's kdc and default_realm, and each one works for kinit with user1's
  // keytab.
  for (const std::string& file : {global, cluster}) {
    EXPECT_EQ(values(file, {"realms", kdc_->realm().c_str(), "kdc"}),
              (Strings{"127.0.0.1:" + std::to_string(kdc_->port())}));
    EXPECT_EQ(values(file, {"libdefaults", "default_realm"}), (Strings{kdc_->realm()}));
    std::string out;
    EXPECT_TRUE(kinit(file, *uploads_ / "user1.keytab", kdc_->principal("user1"), scratch_ / "kinit.ccache", out))
      << file << ":\n" << out << "\n" << krb5_test::read_file(file);
  }
  EXPECT_EQ(values(cluster, {"libdefaults", "udp_preference_limit"}), (Strings{"1"}));

  // Hostile texts and uuids are refused before either file changes.
  std::string const global_text = krb5_test::read_file(global);
  std::string const cluster_text = krb5_test::read_file(cluster);
  Object hostile = ea;
  // A kdc containing a newline and a realm name containing a whole block are both refused, by the
  // global call and by the cluster call.
  hostile["kerberos"].get_obj()["realm"].get_obj()["kdc"] = "127.0.0.1:1\n[libdefaults]\n default_realm = EVIL";
  Object hostile_realm = ea;
  hostile_realm["kerberos"].get_obj()["realm"].get_obj()["name"] = kdc_->realm() + " = {\n kdc = 10.0.0.1\n}\n";
  for (const Object& bad : {hostile, hostile_realm}) {
    EXPECT_FALSE(add_realm_to_krb5_conf(bad, nullptr));
    EXPECT_FALSE(add_realm_to_krb5_conf(bad, "c1"));
  }
  // Traversal uuids are refused as well.
  for (const char* uuid : {"../c1", "c1/..", ".."})
    EXPECT_FALSE(add_realm_to_krb5_conf(ea, uuid));
  // Neither file changed.
  EXPECT_EQ(krb5_test::read_file(global), global_text);
  EXPECT_EQ(krb5_test::read_file(cluster), cluster_text);
}

TEST_F(Kerberos, HdfsTicketsPerCluster)
{
  // The RPC service reads the process-wide krb5.conf, which the servant
  // environment gives the realm.
  ASSERT_TRUE(add_realm_to_krb5_conf(attrs("user1.keytab"), nullptr));
  // Each cluster gets its own ccache at hadoop/<uuid>/hdfs.ccache. The file has no group or other
  // permission bits and holds a TGT for user1.
  for (const char* uuid : {"c1", "c2"}) {
    Cluster_Info cluster;
    cluster.uuid = uuid;
    cluster.namenode_uuid = "nn1";
    cluster.auth = "kerberos";
    cluster.act_hdfs_host = "localhost";
    cluster.extended_attrs = attrs("user1.keytab", "user1");
    std::string principal;
    std::string ccache;
    ASSERT_TRUE(acquire_hdfs_kerberos_ticket(cluster, principal, ccache)) << uuid;
    EXPECT_EQ(principal, kdc_->principal("user1"));
    EXPECT_EQ(ccache, root_.var(std::string("hadoop/") + uuid + "/hdfs.ccache"));
    EXPECT_EQ(krb5_test::mode_of(ccache) & 077, 0u);
    std::string out;
    EXPECT_EQ(test_peers::run_command({"/usr/bin/klist", "-c", "FILE:" + ccache}, kdc_->environment(), &out), 0);
    EXPECT_NE(out.find("Default principal: " + kdc_->principal("user1")), std::string::npos) << out;
    EXPECT_NE(out.find("krbtgt/" + kdc_->realm()), std::string::npos) << out;
  }

  // A stale keytab gets no ticket and changes nothing the caller holds.
  Cluster_Info stale;
  stale.uuid = "c3";
  stale.auth = "kerberos";
  stale.act_hdfs_host = "localhost";
  // c3 uses user2's stale keytab. The failure leaves both output strings as they were and logs no
  // keytab contents.
  stale.extended_attrs = attrs("user2.keytab", "user2");
  std::string principal = "before";
  std::string ccache = "before";
  test_support::Log_Capture log;
  EXPECT_FALSE(acquire_hdfs_kerberos_ticket(stale, principal, ccache));
  EXPECT_EQ(principal, "before");
  EXPECT_EQ(ccache, "before");
  EXPECT_FALSE(log.contains("keytab contents"));
}

TEST_F(Kerberos, SpnegoRequestThroughTheFactory)
{
  // The SPNEGO ticket for user1 is accepted, and the echo returns the authenticated principal.
  JSON_RESTful_Client_var cli = client("c1", attrs("user1.keytab"), spnego_->port(), false);
  ASSERT_NE(cli.get(), nullptr);
  Value echo;
  ASSERT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo)) << cli->status();
  EXPECT_EQ(cli->status(), 200);
  EXPECT_EQ(echo.get_obj().at("principal").get_str(), kdc_->principal("user1"));
  // The tickets went to the cluster's HTTP cache.
  EXPECT_TRUE(krb5_test::exists(root_.var("hadoop/c1/http.ccache")));
  EXPECT_FALSE(krb5_test::exists(root_.var("hadoop/c1/hdfs.ccache")));
}

TEST_F(Kerberos, KeytabsAreFetchedPerNameNode)
{
  // Outside the backup server every NameNode gets its own copy, fetched
  // again on each use.
  krb5_test::Root agent("agent");
  std::string const user1 = krb5_test::read_file(*uploads_ / "user1.keytab");
  for (const char* nn : {"nn1", "nn2"}) {
    // krb5_keytab fetches the upload into a per-cluster, per-NameNode path and returns that path.
    std::string const path = krb5_keytab("c1", nn, "user1.keytab");
    EXPECT_EQ(path, agent.var(std::string("hadoop/c1/") + nn + "/krb5.keytab"));
    EXPECT_EQ(krb5_test::read_file(path), user1);
    EXPECT_EQ(krb5_test::mode_of(path) & 077, 0u);
  }
  // Two requests, one per NameNode, each to the upload URI with access-key authentication.
  auto fetched = peer().requests();
  ASSERT_EQ(fetched.size(), 2u);
  for (const auto& r : fetched) {
    EXPECT_EQ(r.target, "/v5/hadoop/upload_file/user1.keytab");
    EXPECT_EQ(r.auth, "access-key");
  }

  // Hostile names go nowhere: no request, no file.
  for (const auto& bad : std::vector<std::vector<std::string>>{
         {"c1", "nn1", "../user1.keytab"}, {"../c1", "nn1", "user1.keytab"}, {"c1", "nn1/../..", "user1.keytab"}})
    EXPECT_TRUE(krb5_keytab(bad[0], bad[1], bad[2]).empty());
  // Still two: the traversal names sent no request.
  EXPECT_EQ(peer().requests().size(), 2u);

  // The fetched keytab authenticates the cluster's REST client.
  JSON_RESTful_Client_var cli = client("c1", attrs("user1.keytab"), spnego_->port(), false);
  ASSERT_NE(cli.get(), nullptr);
  Value echo;
  ASSERT_TRUE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo)) << cli->status();
  EXPECT_EQ(echo.get_obj().at("principal").get_str(), kdc_->principal("user1"));

  // An upload the server cannot give: the options carry no keytab, and the
  // request goes out without credentials.
  ASSERT_TRUE(peer().fail("upload_file/absent.keytab", -1, 404));
  Options o;
  {
    test_support::Log_Capture log;
    ASSERT_TRUE(set_kerberos_options("c2", "nn1", "localhost", attrs("absent.keytab"), HDFS_KRB_SRV_HTTP, o));
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to get hadoop krb file 'absent.keytab'.")) << log.text();
  }
  EXPECT_TRUE(o.client_keytab.empty());
  ASSERT_TRUE(add_realm_to_krb5_conf(attrs("absent.keytab"), "c2"));
  JSON_RESTful_Client_var none =
    JSON_RESTful_Client_Factory::create("localhost", spnego_->port(), false, AUTH_TYPE_KERBEROS, o, "c2");
  EXPECT_FALSE(none->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
  // Without a keytab the SPNEGO peer answers 401.
  EXPECT_EQ(none->status(), 401);
}

TEST_F(Kerberos, SpnegoWithoutUsableCredentialsGets401)
{
  struct Case {
    const char* cluster;
    const char* keytab;
  } cases[] = {
    {"c-stale", "user2.keytab"},    // the KDC changed the key since
    {"c-absent", "absent.keytab"},  // nothing was uploaded
  };
  // A stale keytab and a missing keytab both end in 401, and no Authorization text reaches the
  // log.
  for (const Case& c : cases) {
    JSON_RESTful_Client_var cli = client(c.cluster, attrs(c.keytab, "user1"), spnego_->port(), false);
    ASSERT_NE(cli.get(), nullptr);
    test_support::Log_Capture log;
    Value reply;
    EXPECT_FALSE(cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), reply)) << c.keytab;
    EXPECT_EQ(cli->status(), 401) << c.keytab;
    EXPECT_FALSE(log.contains("Authorization")) << log.text();
  }
}

TEST_F(Kerberos, EachClientKeepsItsClustersKrb5Conf)
{
  // Made first, used last: another cluster's set-up (here one whose KDC
  // does not answer) comes in between and repoints KRB5_CONFIG.
  JSON_RESTful_Client_var good = client("c-good", attrs("user1.keytab"), spnego_->port(), false);
  JSON_RESTful_Client_var dead = client("c-dead", attrs("user1.keytab", "user1", "127.0.0.1:9"), spnego_->port(), false);
  ASSERT_NE(good.get(), nullptr);
  ASSERT_NE(dead.get(), nullptr);
  EXPECT_STREQ(std::getenv("KRB5_CONFIG"), root_.var("hadoop/c-dead/krb5.conf").c_str());

  Value echo;
  ASSERT_TRUE(good->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo)) << good->status();
  EXPECT_EQ(echo.get_obj().at("principal").get_str(), kdc_->principal("user1"));
  {
    test_support::Log_Capture log;
    // dead's KDC address never answers, so no ticket is obtained and the peer replies 401.
    EXPECT_FALSE(dead->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo));
    EXPECT_EQ(dead->status(), 401);
  }
}

TEST_F(Kerberos, ConcurrentClustersKeepTheirRealms)
{
  // Threads set up clusters whose KDCs answer and clusters whose KDCs do
  // not, interleaved; every client of a good cluster gets its ticket.
  int const n = 6;
  std::vector<std::thread> threads;
  std::vector<int> status(n, -1);
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([this, i, &status] {
      bool const good = i % 2 == 0;
      std::string const cluster = "c-par" + std::to_string(i);
      JSON_RESTful_Client_var cli =
        client(cluster, attrs("user1.keytab", "user1", good ? std::string() : "127.0.0.1:9"), spnego_->port(), false);
      Value echo;
      // status stays -1 if the factory returned null, which fails the check below.
      if (cli.get() != nullptr) {
        cli->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo);
        status[i] = cli->status();
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(status[i], i % 2 == 0 ? 200 : 401) << i;
}

TEST_F(Kerberos, TlsPeersMustBeTrusted)
{
  // Saves the process-wide TLS defaults and restores them when the test ends, since each pass of
  // the loop replaces them.
  struct Restore_Tls {
    HTTP_TLS_Options saved = HTTP_TLS_Options::defaults();
    ~Restore_Tls() { HTTP_TLS_Options::set_defaults(saved); }
  } restore;
  if (!tls_spnego_)
    tls_spnego_ = start_peer(true);
  Options none;
  // Three CA settings: none, a CA other than the one that signed the peer's certificate, and the
  // right one.
  for (const char* ca : {"", "other", "right"}) {
    std::string const file = std::string(ca) == "right" ? certs_.ca : std::string(ca) == "other" ? certs_.other_ca : "";
    HTTP_TLS_Options::set_defaults(HTTP_TLS_Options{file, ""});
    bool const trusted = std::string(ca) == "right";

    JSON_RESTful_Client_var simple =
      JSON_RESTful_Client_Factory::create("localhost", tls_spnego_->port(), true, AUTH_TYPE_SIMPLE, none, "c1");
    JSON_RESTful_Client_var krb = client("c1", attrs("user1.keytab"), tls_spnego_->port(), true);
    test_support::Log_Capture log;
    Value echo;
    // The peer wants SPNEGO: a trusted plain client reaches it and gets 401.
    EXPECT_FALSE(simple->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo)) << ca;
    // Without the right CA the TLS handshake fails before any HTTP reply, so status is 0.
    EXPECT_EQ(simple->status(), trusted ? 401 : 0) << ca;
    // The Kerberos client succeeds only when the right CA is configured.
    EXPECT_EQ(krb->get(HTTP_Request(HTTP_METHOD_GET, "/echo"), echo), trusted) << ca << ": " << log.text();
    EXPECT_EQ(krb->status(), trusted ? 200 : 0) << ca;
  }
}

}  // namespace
