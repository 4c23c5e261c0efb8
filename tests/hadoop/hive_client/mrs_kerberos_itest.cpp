/*
 * Integration tests for Beeline_Client::open in MRS_HOME mode against a throwaway KDC. Once per
 * suite, the KDC writes keytabs into a temporary upload directory bound to the upload URI. Each
 * test runs as the backupd root, with KRB5_CONFIG pointing at the KDC and MRS_HOME at a checked-in
 * fixture installation. open is expected to run kinit into the cluster's Hive ccache and build a
 * Kerberos JDBC URL. The second test writes a hive-site.xml per case to check which properties
 * open needs and how kinit failures and principals that would change the kinit command are
 * reported.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "hadoop/hive_client/beeline/beeline_client.h"
#include "host/http/http_file_uri_map.h"
#include "testing/kdc/kdc_fixture.h"
#include "testing/peer_support/peer_process.h"
#include "tests/hadoop/common/krb5_test_env.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using hive::beeline::Beeline_Client;

namespace {

// MRS mode: the client's hive-site.xml lies under MRS_HOME, the Hive
// service's keytab is an upload of the backup server (this process runs as
// the backup server, whose upload directory holds it), and `kinit` is the
// real one against a throwaway realm.
class MRS_Kerberos : public ::testing::Test {
protected:
  // user2's keytab is written before the rekey, so its keys no longer match the KDC and any kinit
  // with stale.keytab fails.
  static void SetUpTestSuite()
  {
    kdc_ = std::make_unique<test_peers::KDC_Fixture>();
    ASSERT_TRUE(kdc_->start()) << kdc_->error();
    uploads_ = std::make_unique<test_support::Temp_Dir>();
    ASSERT_TRUE(kdc_->add_principal("user1", *uploads_ / "hive.keytab")) << kdc_->error();
    ASSERT_TRUE(kdc_->add_principal("user2", *uploads_ / "stale.keytab")) << kdc_->error();
    ASSERT_TRUE(kdc_->rekey("user2")) << kdc_->error();
    // Binding the upload URI to the temporary directory is what lets records name the keytab
    // simply as "hive.keytab".
    HTTP_File_URI_Map::instance()->bind("/v5/hadoop/upload_file",
                                        std::make_unique<HTTP_File_URI_Entry>(uploads_->path()));
  }
  static void TearDownTestSuite()
  {
    // The KDC stops before its keytab directory is removed.
    kdc_.reset();
    uploads_.reset();
  }

  // KRB5RCACHETYPE=none turns off the Kerberos replay cache. MRS_HOME points at the fixture unless
  // a case overrides it.
  MRS_Kerberos()
    : root_("backupd"),
      krb5_config_("KRB5_CONFIG", kdc_->krb5_conf()),
      rcache_("KRB5RCACHETYPE", "none"),
      mrs_("MRS_HOME", HADOOP_SOURCE_DIR "/tests/hadoop/hive_client/fixtures/mrs")
  {
  }

  // The keytab and principal can vary. The realm always comes from the running KDC, and the other
  // fields from direct_record, whose cluster_uuid is "c1".
  static hive::Hive_Info record(const std::string& keytab = "hive.keytab", const std::string& principal = "user1")
  {
    hive::Hive_Info info = hive_test::direct_record();
    info.auth = "kerberos";
    hadoop::Extended_Attrs::Kerberos k;
    k.keytab = keytab;
    k.principal = principal;
    k.realm.name = kdc_->realm();
    info.extended_attrs.kerberos = k;
    return info;
  }

  // An MRS installation whose hive-site.xml holds `properties`.
  std::string mrs_home(const std::string& properties)
  {
    std::string const conf = scratch_ / "Hive/config";
    test_peers::run_command({"/bin/mkdir", "-p", conf});
    krb5_test::write_file(conf + "/hive-site.xml", "<configuration>" + properties + "</configuration>\n");
    return scratch_.path();
  }

  // For example, property("a", "b") gives "<property><name>a</name><value>b</value></property>".
  static std::string property(const char* name, const char* value)
  {
    return std::string("<property><name>") + name + "</name><value>" + value + "</value></property>";
  }

  static std::unique_ptr<test_peers::KDC_Fixture> kdc_;
  static std::unique_ptr<test_support::Temp_Dir> uploads_;
  krb5_test::Root root_;
  test_support::Scoped_Env krb5_config_;
  test_support::Scoped_Env rcache_;
  test_support::Scoped_Env mrs_;
  test_support::Temp_Dir scratch_;
};

std::unique_ptr<test_peers::KDC_Fixture> MRS_Kerberos::kdc_;
std::unique_ptr<test_support::Temp_Dir> MRS_Kerberos::uploads_;

TEST_F(MRS_Kerberos, KinitAndTheKerberosJdbcUrl)
{
  test_support::Log_Capture log;
  Beeline_Client client(1, 600);
  ASSERT_TRUE(client.open(record())) << log.text();
  // sasl.qop and the service principal come from the fixture's hive-site.xml, with the KDC's realm
  // appended after '@'.
  EXPECT_EQ(client.jdbc_url(), "jdbc:hive2://hs2.example.test:10000/;sasl.qop=auth-conf;auth=KERBEROS;"
                               "principal=hive/hs2.example.test@" + kdc_->realm() + ";");
  // kinit filled the cluster's Hive cache with the service's ticket.
  std::string const ccache = root_.var("hadoop/c1/hive.ccache");
  std::string out;
  EXPECT_EQ(test_peers::run_command({"/usr/bin/klist", "-c", "FILE:" + ccache}, kdc_->environment(), &out), 0) << out;
  EXPECT_NE(out.find("Default principal: " + kdc_->principal("user1")), std::string::npos) << out;
  // kinit runs with -V, -k and -t, and its command line is logged.
  EXPECT_TRUE(log.contains("kinit -Vkt")) << log.text();

  // A ZooKeeper address keeps its own parameters before the Kerberos ones.
  hive::Hive_Info zk = record();
  zk.zookeeper_quorum = "zk1:2181";
  zk.zookeeper_namespace = "hiveserver2";
  zk.ssl = true;  // WebHCat's, not HiveServer2's
  // Reopening the same client rebuilds the URL from the new record. ssl still adds nothing to it.
  ASSERT_TRUE(client.open(zk));
  EXPECT_EQ(client.jdbc_url(), "jdbc:hive2://zk1:2181/;serviceDiscoveryMode=zooKeeper;zooKeeperNamespace=hiveserver2;"
                               "sasl.qop=auth-conf;auth=KERBEROS;principal=hive/hs2.example.test@" +
                                 kdc_->realm() + ";");
}

TEST_F(MRS_Kerberos, HiveSiteVariantsAndKinitFailures)
{
  struct Case {
    const char* what;
    std::string properties;
    std::string keytab, principal;
    bool opens;
    const char* logged;
  };
  // The spnego principal alone still opens, after the kerberos principal lookup is logged as
  // failed. A missing qop or no principal at all fails. The last three rows fail at kinit or
  // before it: a rekeyed keytab, a principal beginning with '-', and a principal with a space in
  // it.
  const Case cases[] = {
    {"only the spnego principal",
     property("hive.server2.authentication.spnego.principal", "HTTP/hs2.example.test") +
       property("hive.server2.thrift.sasl.qop", "auth"),
     "hive.keytab", "user1", true,
     "Failed to get 'hive.server2.authentication.kerberos.principal' from hive-site.xml.\n"},
    {"no protection level", property("hive.server2.authentication.kerberos.principal", "hive/h"), "hive.keytab",
     "user1", false, "Failed to get 'hive.server2.thrift.sasl.qop' from hive-site.xml.\n"},
    {"no principal at all", property("hive.server2.thrift.sasl.qop", "auth"), "hive.keytab", "user1", false,
     "service_principal is empty"},
    {"a stale keytab", property("hive.server2.authentication.kerberos.principal", "hive/h") +
                         property("hive.server2.thrift.sasl.qop", "auth"),
     "stale.keytab", "user2", false, "Failed to execute kinit.\n"},
    {"a principal that looks like an option", property("hive.server2.authentication.kerberos.principal", "hive/h") +
                                                property("hive.server2.thrift.sasl.qop", "auth"),
     "hive.keytab", "-c/tmp/elsewhere", false, "Failed to execute kinit.\n"},
    {"a principal kinit would split", property("hive.server2.authentication.kerberos.principal", "hive/h") +
                                         property("hive.server2.thrift.sasl.qop", "auth"),
     "hive.keytab", "user1 -c/tmp/elsewhere", false, "Refused Kerberos principal 'user1 -c/tmp/elsewhere@"},
  };
  for (const Case& c : cases) {
    // This Scoped_Env replaces the fixture MRS_HOME only for this row and restores it when the
    // iteration ends.
    test_support::Scoped_Env mrs("MRS_HOME", mrs_home(c.properties));
    test_support::Log_Capture log;
    Beeline_Client client(1, 600);
    EXPECT_EQ(client.open(record(c.keytab, c.principal)), c.opens) << c.what << "\n" << log.text();
    EXPECT_TRUE(log.contains(c.logged)) << c.what << "\n" << log.text();
    EXPECT_EQ(static_cast<bool>(client), c.opens) << c.what;
  }
  struct stat st;
  // No row may have left a cache at /tmp/elsewhere, which kinit would write if it took a principal
  // as a -c option.
  EXPECT_NE(::stat("/tmp/elsewhere", &st), 0);
}

}  // namespace
