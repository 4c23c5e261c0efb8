/*
 * Unit tests for opening Hive clients with no server. Beeline_Client::open gets Hive_Info records
 * built from hive_test::direct_record, and the tests check the JDBC URL it builds, its return
 * value and the client's boolean state. Beeline_Client::command is checked for the argument vector
 * it produces. Hive_Client_Factory::create is checked for the exact type names it accepts and for
 * the errors it logs when a client cannot be set up. A webhcat::Client that was never opened is
 * checked to refuse every call. Each test runs under an Agent_Env, which sets HIVE_HOME and
 * related variables and unsets MRS_HOME, and a Log_Capture records what is logged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hadoop/hive_client/beeline/beeline_client.h"
#include "hadoop/hive_client/hive_client_factory.h"
#include "hadoop/hive_client/webhcat/webhcat_client.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/support/log_capture.h"

using hive::beeline::Beeline_Client;

namespace {

// The smallest Kerberos section the Kerberos rows use. With MRS_HOME unset, the row that carries
// it expects open to succeed with no Kerberos parameters in the URL.
hadoop::Extended_Attrs::Kerberos kerberos_section()
{
  hadoop::Extended_Attrs::Kerberos k;
  k.keytab = "hive.keytab";
  k.principal = "hive";
  k.realm.name = "TEST.REALM";
  return k;
}

TEST(BeelineOpen, JdbcUrlForms)
{
  // Holds HIVE_HOME, JAVA_HOME and the others set, and MRS_HOME unset, for the whole test,
  // including the two opens after the loop.
  hive_test::Agent_Env env("/opt/hive");
  struct Case {
    const char* what;
    std::string quorum, ns, host;
    unsigned short port;
    bool ssl;
    std::string auth;
    bool kerberos;
    std::string url;  // empty: open fails
  };
  // A quorum with a namespace wins over host and port. A quorum without a namespace falls back to
  // host:port. ssl never changes the scheme or the parameters. Port 0 counts as no address. A host
  // or quorum containing ';' is refused rather than copied into the URL.
  const Case cases[] = {
    {"zookeeper", "zk1:2181,zk2:2181", "hiveserver2", "h", 10000, false, "simple", false,
     "jdbc:hive2://zk1:2181,zk2:2181/;serviceDiscoveryMode=zooKeeper;zooKeeperNamespace=hiveserver2;"},
    {"quorum without namespace", "zk1:2181", "", "h", 10000, false, "simple", false, "jdbc:hive2://h:10000"},
    // "ssl" is WebHCat's; HiveServer2 may well be plain beside it.
    {"direct, TLS on WebHCat", "", "", "h", 10001, true, "simple", false, "jdbc:hive2://h:10001"},
    {"zookeeper, TLS on WebHCat", "zk1:2181", "ns", "", 0, true, "simple", false,
     "jdbc:hive2://zk1:2181/;serviceDiscoveryMode=zooKeeper;zooKeeperNamespace=ns;"},
    {"port 0 is no address", "", "", "h", 0, false, "simple", false, ""},
    {"nothing", "", "", "", 10000, false, "simple", false, ""},
    {"kerberos without attributes", "", "", "h", 10000, false, "kerberos", false, ""},
    {"kerberos outside MRS adds nothing", "", "", "h", 10000, false, "kerberos", true, "jdbc:hive2://h:10000"},
    {"a host that would add URL parameters", "", "", "h;principal=x", 10000, false, "simple", false, ""},
    {"a quorum that would add URL parameters", "zk1:2181;auth=noSasl", "ns", "", 0, false, "simple", false, ""},
  };
  // Each row starts from a fresh direct record, so fields set by an earlier row cannot carry into
  // the next one.
  for (const Case& c : cases) {
    hive::Hive_Info info = hive_test::direct_record();
    info.zookeeper_quorum = c.quorum;
    info.zookeeper_namespace = c.ns;
    info.host = c.host;
    info.port = c.port;
    info.ssl = c.ssl;
    info.auth = c.auth;
    if (c.kerberos)
      info.extended_attrs.kerberos = kerberos_section();
    // The capture is per row, so a failed check prints only that row's log.
    test_support::Log_Capture log;
    Beeline_Client client(1, 600);
    EXPECT_EQ(client.open(info), !c.url.empty()) << c.what << "\n" << log.text();
    // A failed open leaves jdbc_url() empty rather than holding a half-built URL.
    EXPECT_EQ(client.jdbc_url(), c.url) << c.what;
    EXPECT_EQ(static_cast<bool>(client), !c.url.empty()) << c.what;
  }
  // The two failures below are told apart only by the error each one logs.
  test_support::Log_Capture log;
  Beeline_Client client(1, 600);
  hive::Hive_Info none = hive_test::direct_record();
  none.host.clear();
  EXPECT_FALSE(client.open(none));
  EXPECT_TRUE(log.contains(LM_ERROR, "Unexpected hive info.\n"));
  // Restoring a host removes the first cause, so this failure comes from kerberos auth without an
  // extended kerberos section.
  none.auth = "kerberos";
  none.host = "h";
  EXPECT_FALSE(client.open(none));
  EXPECT_TRUE(log.contains(LM_ERROR, "Lack of the filed named 'kerberos' in the hive_info.\n"));
}

TEST(BeelineOpen, CommandLineHasNoPassword)
{
  hive_test::Agent_Env env("/opt/hive");
  Beeline_Client client(0, 600);
  // The record carries the password "pw", but the expected arguments give only the file path after
  // -w and never the password itself.
  ASSERT_TRUE(client.open(hive_test::direct_record("hive", "pw")));
  EXPECT_EQ(client.command("SHOW DATABASES;", false, "/tmp/beeline-x/password"),
            (std::vector<std::string>{"-u", "jdbc:hive2://hs2.example.test:10000", "-n", "hive", "-w",
                                      "/tmp/beeline-x/password", "--outputformat=xmlattr", "--silent=true",
                                      "--verbose=false", "-e", "SHOW DATABASES;"}));
  // After close() the client is false and its URL empty. With the second argument true, the text
  // goes after -f as a file name, and the expected vector has no -n or -w pair.
  EXPECT_TRUE(client.close());
  EXPECT_FALSE(client);
  EXPECT_EQ(client.command("/tmp/f.sql", true),
            (std::vector<std::string>{"-u", "", "--outputformat=xmlattr", "--silent=true", "--verbose=false", "-f",
                                      "/tmp/f.sql"}));
}

TEST(HiveClientFactory, ChoosesByExactType)
{
  hive_test::Agent_Env env("/opt/hive");
  KRB5_GSS_Initiator::KRB5_Options none;
  hive::Hive_Info const info = hive_test::direct_record();
  // Only lowercase "beeline" and "webhcat" are accepted. A different case, empty text or any other
  // name returns nullptr and logs the name given.
  for (const char* bad : {"Beeline", "", "WEBHCAT", "jdbc"}) {
    test_support::Log_Capture log;
    EXPECT_EQ(hive::Hive_Client_Factory::create(bad, info, none), nullptr) << bad;
    EXPECT_TRUE(log.contains(LM_ERROR, std::string("Failed to create Hive_Client, unknown client_type=") + bad + "\n"))
      << log.text();
  }
  // Neither contacts anything when made.
  auto beeline = hive::Hive_Client_Factory::create("beeline", info, none);
  ASSERT_NE(beeline, nullptr);
  EXPECT_NE(dynamic_cast<Beeline_Client*>(beeline.get()), nullptr);
  auto webhcat = hive::Hive_Client_Factory::create("webhcat", info, none);
  ASSERT_NE(webhcat, nullptr);
  // direct_record sets no webhcat_port, yet the URL carries 50111. The scheme is http because ssl
  // is false.
  EXPECT_EQ(static_cast<hive::webhcat::Client*>(webhcat.get())->base_url(), "http://hs2.example.test:50111/templeton/v1/");

  // One capture spans the three failures below, so each contains() check looks for its own message
  // in the combined log.
  test_support::Log_Capture log;
  hive::Hive_Info broken = info;
  broken.host.clear();
  EXPECT_EQ(hive::Hive_Client_Factory::create("beeline", broken, none), nullptr);
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to init Beeline_Client\n"));
  broken = info;
  // A host containing '/' or '?' would change the URL's path or query, so the WebHCat client
  // refuses it.
  broken.host = "evil.example/x?";
  EXPECT_EQ(hive::Hive_Client_Factory::create("webhcat", broken, none), nullptr);
  EXPECT_TRUE(log.contains(LM_ERROR, "Unexpected WebHCat host 'evil.example/x?'.\n"));
  broken = info;
  // An empty user makes WebHCat setup fail, which logs both the factory error and an
  // emergency-level message.
  broken.user.clear();
  EXPECT_EQ(hive::Hive_Client_Factory::create("webhcat", broken, none), nullptr);
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to init Webhcat_Client\n"));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "hive_info.user is empty")) << log.text();
}

TEST(WebHCatClient, ReplicationIsNotAvailable)
{
  hive::webhcat::Client client;
  std::string dir = "d", last = "l";
  test_support::Log_Capture log;
  // The replication and repair calls each return false, log the same not-implemented line once and
  // leave the dir and last outputs untouched.
  EXPECT_FALSE(client.repl_dump("sales", nullptr, nullptr, nullptr, dir, last));
  EXPECT_EQ(dir, "d");
  EXPECT_EQ(last, "l");
  EXPECT_FALSE(client.repl_load("d", "t"));
  EXPECT_FALSE(client.is_database_enable_repl("t"));
  EXPECT_FALSE(client.set_database_repl("t", "p"));
  EXPECT_FALSE(client.msck_repair("t"));
  EXPECT_EQ(log.count("This interface has not been implemented yet."), 5u);
  // Never opened: every request is refused.
  std::vector<std::string> names;
  // A never-opened client fails show_databases and returns empty text from version(), and the
  // emergency log names cli_.
  EXPECT_FALSE(client.show_databases(names));
  EXPECT_EQ(client.version(), "");
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "cli_ is NULL")) << log.text();
}

}  // namespace
