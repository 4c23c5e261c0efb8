/*
 * Integration tests for hive::webhcat::Client against an in-process Hive state served by HTTP_Peer
 * instances. The suite creates one Hive_Peers state and a plain peer. The TLS and SPNEGO peers,
 * their certificates and the KDC are created by the first test that needs them and are kept in
 * static members until TearDownTestSuite. SetUp resets the state to three databases before each
 * test. The peers record every request and can inject faults, and the tests compare requests,
 * answers and logs. Records use the user "hive user" and localhost, with the peer's port as
 * webhcat_port.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hadoop/common/krb5_conf_edits.h"
#include "hadoop/hive_client/webhcat/webhcat_client.h"
#include "host/http/tls_options.h"
#include "testing/hive/hive_peers.h"
#include "testing/http_peer/http_peer_fixture.h"
#include "testing/kdc/kdc_fixture.h"
#include "tests/hadoop/common/krb5_test_env.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using Options = KRB5_GSS_Initiator::KRB5_Options;
using Strings = std::vector<std::string>;

namespace {

// Returns empty text when the key is absent or does not hold a string, so a request record missing
// a field compares as empty.
std::string str_at(const Object& o, const char* key)
{
  auto it = o.find(key);
  return it != o.end() && it->second.type() == json_spirit::str_type ? it->second.get_str() : std::string();
}

// One Hive state; WebHCat over it plain, with TLS and with SPNEGO (the
// latter two started when a test first needs them).
class WebHCat : public ::testing::Test {
protected:
  // Only the plain peer starts here, because the others need certificates or a KDC that the plain
  // tests never use.
  static void SetUpTestSuite()
  {
    hive_ = std::make_unique<test_peers::Hive_Peers>();
    plain_ = start(hive_->webhcat_options());
  }
  // The peers stop first, then the KDC and Hive state they were started from.
  static void TearDownTestSuite()
  {
    plain_.reset();
    tls_.reset();
    spnego_.reset();
    kdc_.reset();
    hive_.reset();
  }

  // The start failure goes through EXPECT rather than ASSERT, because gtest's ASSERT macros only
  // work in functions returning void. The peer is returned either way.
  static std::unique_ptr<test_peers::HTTP_Peer> start(const test_peers::HTTP_Peer::Options& o)
  {
    auto peer = std::make_unique<test_peers::HTTP_Peer>();
    EXPECT_TRUE(peer->start(o)) << peer->error();
    return peer;
  }

  // The same three databases are set up each time. sales has two tables and sales_eu one, so
  // dropping sales_eu exercises the cascade.
  void SetUp() override
  {
    hive_->reset();
    hive_->add_database("default", "hdfs://ns1/warehouse", {});
    hive_->add_database("sales", "hdfs://ns1/warehouse/sales.db", {"orders", "items"});
    hive_->add_database("sales_eu", "hdfs://ns1/warehouse/sales_eu.db", {"orders"});
  }

  // The space in "hive user" appears as "hive+user" in the user.name queries recorded below.
  static hive::Hive_Info record(unsigned short port, bool ssl = false)
  {
    hive::Hive_Info info = hive_test::direct_record("hive user");
    info.host = "localhost";
    info.webhcat_port = port;
    info.ssl = ssl;
    info.cluster_uuid.clear();
    return info;
  }

  static std::unique_ptr<test_peers::Hive_Peers> hive_;
  static std::unique_ptr<test_peers::HTTP_Peer> plain_;
  static std::unique_ptr<test_peers::HTTP_Peer> tls_;
  static std::unique_ptr<test_peers::HTTP_Peer> spnego_;
  static std::unique_ptr<test_peers::KDC_Fixture> kdc_;
  // dir_ holds both the test certificates and the SPNEGO ccache.
  static test_support::Temp_Dir dir_;
  static test_peers::Test_Certificates certs_;
};

std::unique_ptr<test_peers::Hive_Peers> WebHCat::hive_;
std::unique_ptr<test_peers::HTTP_Peer> WebHCat::plain_;
std::unique_ptr<test_peers::HTTP_Peer> WebHCat::tls_;
std::unique_ptr<test_peers::HTTP_Peer> WebHCat::spnego_;
std::unique_ptr<test_peers::KDC_Fixture> WebHCat::kdc_;
test_support::Temp_Dir WebHCat::dir_;
test_peers::Test_Certificates WebHCat::certs_;

TEST_F(WebHCat, OperationsOverPlainHttp)
{
  hive::webhcat::Client client;
  ASSERT_TRUE(client.open(record(plain_->port()), Options()));
  EXPECT_EQ(client.base_url(), "http://localhost:" + std::to_string(plain_->port()) + "/templeton/v1/");
  // The recorded requests show that version() is sent without user.name.
  EXPECT_EQ(client.version(), "v1");
  Strings names;
  ASSERT_TRUE(client.show_databases(names));
  EXPECT_EQ(names, (Strings{"default", "sales", "sales_eu"}));
  ASSERT_TRUE(client.show_tables("sales", names));
  EXPECT_EQ(names, (Strings{"items", "orders"}));
  std::string location;
  ASSERT_TRUE(client.describe_database("sales", location));
  EXPECT_EQ(location, "hdfs://ns1/warehouse/sales.db");
  EXPECT_TRUE(client.database_exists("sales"));
  // Database names are matched with their case, so "Sales" is not found.
  EXPECT_FALSE(client.database_exists("Sales"));
  // A database with tables goes with them.
  EXPECT_TRUE(client.drop_database("sales_eu"));
  EXPECT_EQ(hive_->state().at("databases").get_obj().count("sales_eu"), 0u);

  // Requests are compared in order, as method plus path and the query. database_exists lists all
  // databases each time it is called, which is why that GET appears twice after the describe.
  std::vector<std::pair<std::string, std::string>> sent;
  for (const Object& r : hive_->webhcat_requests())
    sent.emplace_back(str_at(r, "method") + " " + str_at(r, "path"), str_at(r, "query"));
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                    {"GET /templeton/v1/version", ""},
                    {"GET /templeton/v1/ddl/database", "user.name=hive+user"},
                    {"GET /templeton/v1/ddl/database/sales/table", "user.name=hive+user"},
                    {"GET /templeton/v1/ddl/database/sales", "user.name=hive+user"},
                    {"GET /templeton/v1/ddl/database", "user.name=hive+user"},
                    {"GET /templeton/v1/ddl/database", "user.name=hive+user"},
                    {"DELETE /templeton/v1/ddl/database/sales_eu", "user.name=hive+user&option=cascade"}}));

  // Closed: requests go out without a base URL and fail.
  EXPECT_TRUE(client.close());
  EXPECT_FALSE(client);
  EXPECT_FALSE(client.show_databases(names));
}

TEST_F(WebHCat, ErrorAnswersFailAndLeaveOutputsAlone)
{
  hive::webhcat::Client client;
  ASSERT_TRUE(client.open(record(plain_->port()), Options()));
  std::string location = "before";
  Strings names = {"before"};
  struct Case {
    const char* what;
    Array faults;
    std::function<bool()> op;
    const char* message;
  };
  // Each row installs faults that apply to WebHCat requests matching their "match" text. The two
  // patterns ending in '$' anchor the match to the end of the path. Rows with no faults rely on
  // the peer's own answer for a database it lacks.
  const Case cases[] = {
    {"missing database", {}, [&] { return client.describe_database("nosuch", location); },
     "Failed to get describe for database.\n"},
    {"drop of a missing database", {}, [&] { return client.drop_database("nosuch"); },
     "Failed to send a request to delete the database.\n"},
    {"server error", {Object{{"where", "webhcat"}, {"match", "GET /templeton/v1/ddl/database$"}, {"status", 500}}},
     [&] { return client.show_databases(names); }, "Failed to get databases.\n"},
    {"DELETE answered 500", {Object{{"where", "webhcat"}, {"match", "DELETE"}, {"status", 500}}},
     [&] { return client.drop_database("sales"); }, "Failed to send a request to delete the database.\n"},
    {"not JSON", {Object{{"where", "webhcat"}, {"match", "table"}, {"raw", "<html>"}}},
     [&] { return client.show_tables("sales", names); }, "Failed to get tables.\n"},
    {"describe without location",
     {Object{{"where", "webhcat"}, {"match", "sales$"}, {"status", 200}, {"body", Object{{"database", "sales"}}}}},
     [&] { return client.describe_database("sales", location); }, "Failed to load Describe_Database_Result.\n"},
    {"tables not an array",
     {Object{{"where", "webhcat"}, {"match", "table"}, {"status", 200},
             {"body", Object{{"tables", "t"}, {"database", "sales"}}}}},
     [&] { return client.show_tables("sales", names); }, "Failed to load tables array.\n"},
  };
  for (const Case& c : cases) {
    // set_faults replaces the previous row's faults, so each row sees only its own.
    hive_->set_faults(c.faults);
    test_support::Log_Capture log;
    EXPECT_FALSE(c.op()) << c.what;
    EXPECT_TRUE(log.contains(LM_ERROR, c.message)) << c.what << "\n" << log.text();
  }
  // After seven failures the outputs still hold "before", and sales survived the DELETE answered
  // with 500.
  EXPECT_EQ(location, "before");
  EXPECT_EQ(names, Strings{"before"});
  EXPECT_EQ(hive_->state().at("databases").get_obj().count("sales"), 1u);

  // Names Hive could not hold are refused before any request.
  hive_->set_faults(Array());
  // Clearing the request log makes the empty-request check below cover only the refused names.
  hive_->clear_logs();
  for (const char* bad : {"../version", "sales/table", "a b", "sales?x=1", "sales%2F", ""}) {
    test_support::Log_Capture log;
    EXPECT_FALSE(client.show_tables(bad, names)) << bad;
    EXPECT_FALSE(client.describe_database(bad, location)) << bad;
    EXPECT_FALSE(client.drop_database(bad)) << bad;
    // Each of the three calls logs a refusal for every name, including the empty one.
    EXPECT_EQ(log.count("Refused Hive database name"), 3u) << log.text();
  }
  EXPECT_TRUE(hive_->webhcat_requests().empty());
}

TEST_F(WebHCat, OverTls)
{
  // The TLS peer is made once and kept for any later test in the suite.
  if (!tls_) {
    std::string error;
    ASSERT_TRUE(certs_.make(dir_.path(), error)) << error;
    test_peers::HTTP_Peer::Options o = hive_->webhcat_options();
    o.cert = certs_.cert;
    o.key = certs_.key;
    tls_ = start(o);
  }
  // Restore puts back the process-wide TLS defaults when the test ends, even after a failed
  // ASSERT, so later tests do not keep trusting this CA.
  struct Restore {
    HTTP_TLS_Options saved = HTTP_TLS_Options::defaults();
    ~Restore() { HTTP_TLS_Options::set_defaults(saved); }
  } restore;
  HTTP_TLS_Options::set_defaults(HTTP_TLS_Options{certs_.ca, ""});
  hive::webhcat::Client client;
  ASSERT_TRUE(client.open(record(tls_->port(), true), Options()));
  EXPECT_EQ(client.base_url(), "https://localhost:" + std::to_string(tls_->port()) + "/templeton/v1/");
  Strings names;
  ASSERT_TRUE(client.show_databases(names));
  EXPECT_EQ(names.size(), 3u);

  // An authority the peer's certificate does not come from: no answer.
  HTTP_TLS_Options::set_defaults(HTTP_TLS_Options{certs_.other_ca, ""});
  hive::webhcat::Client untrusting;
  // open succeeds because it sends no request. Only the first call fails certificate verification.
  ASSERT_TRUE(untrusting.open(record(tls_->port(), true), Options()));
  EXPECT_FALSE(untrusting.show_databases(names));
}

TEST_F(WebHCat, OverSpnego)
{
  krb5_test::Root root;
  test_support::Scoped_Env rcache("KRB5RCACHETYPE", "none");
  // The KDC, both keytabs and the SPNEGO peer are made once. The peer accepts tickets for
  // HTTP/localhost using http.keytab.
  if (!spnego_) {
    kdc_ = std::make_unique<test_peers::KDC_Fixture>();
    ASSERT_TRUE(kdc_->start()) << kdc_->error();
    ASSERT_TRUE(kdc_->add_principal("user1", kdc_->path("user1.keytab"))) << kdc_->error();
    ASSERT_TRUE(kdc_->add_principal("HTTP/localhost", kdc_->path("http.keytab"))) << kdc_->error();
    test_peers::HTTP_Peer::Options o = hive_->webhcat_options();
    o.keytab = kdc_->path("http.keytab");
    o.environment = kdc_->environment();
    spnego_ = start(o);
  }
  // Adds the KDC's realm to krb5.conf under cluster c1. udp_preference_limit 1 makes the Kerberos
  // library prefer TCP.
  Object const ea{{"kerberos", Object{{"keytab", "user1.keytab"}, {"principal", "user1"}, {"udp_preference_limit", 1},
                                      {"realm", Object{{"name", kdc_->realm()},
                                                       {"kdc", "127.0.0.1:" + std::to_string(kdc_->port())},
                                                       {"admin_server", "127.0.0.1:749"}}}}}};
  ASSERT_TRUE(add_realm_to_krb5_conf(ea, "c1"));
  // The initiator gets a ticket for the host-based service HTTP@localhost from user1's keytab and
  // caches it in dir_.
  Options o;
  o.spnego = true;
  o.name_type = KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE;
  o.name = "HTTP@localhost";
  o.client_keytab = kdc_->path("user1.keytab");
  o.ccache = dir_ / "webhcat.ccache";
  hive::Hive_Info info = record(spnego_->port());
  info.auth = "kerberos";
  // cluster_uuid is set back to "c1", the name the realm was added under.
  info.cluster_uuid = "c1";
  hive::webhcat::Client client;
  ASSERT_TRUE(client.open(info, o));
  Strings names;
  test_support::Log_Capture log;
  ASSERT_TRUE(client.show_tables("sales", names)) << log.text();
  EXPECT_EQ(names, (Strings{"items", "orders"}));
  auto const requests = hive_->webhcat_requests();
  ASSERT_FALSE(requests.empty());
  // The peer records the authenticated client principal, showing the request carried user1's
  // ticket and not just the user.name query.
  EXPECT_EQ(str_at(requests.back(), "principal"), kdc_->principal("user1"));

  // Without Kerberos the same peer answers 401, which fails the call.
  hive::webhcat::Client simple;
  ASSERT_TRUE(simple.open(record(spnego_->port()), Options()));
  EXPECT_FALSE(simple.show_databases(names));
}

}  // namespace
