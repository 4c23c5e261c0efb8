// A "kerberos" cluster: the client gets a ticket from the cluster's keytab
// (through the real KDC) and hands principal and credential cache to
// libhdfs; the fake NameNodes refuse connections without a ticket cache.
// Failover gets fresh credentials for every NameNode it tries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hadoop/common/krb5_conf_edits.h"
#include "hadoop/hdfs_client/hdfs_resumption_client.h"
#include "host/http/http_file_uri_map.h"
#include "testing/kdc/kdc_fixture.h"
#include "tests/hadoop/common/krb5_test_env.h"
#include "tests/hadoop/hdfs_client/fake_hdfs_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using hdfs_client_test::Fake_Hdfs_HA_Client_Test;
using json_spirit::Object;

class Kerberos_Connect_Test : public Fake_Hdfs_HA_Client_Test {
protected:
  // One realm for the suite; the keytab is where the backup server's
  // download serves it from.
  static void SetUpTestSuite()
  {
    kdc_ = std::make_unique<test_peers::KDC_Fixture>();
    ASSERT_TRUE(kdc_->start()) << kdc_->error();
    uploads_ = std::make_unique<test_support::Temp_Dir>();
    ASSERT_TRUE(kdc_->add_principal("hdfsuser", *uploads_ / "hdfsuser.keytab")) << kdc_->error();
    HTTP_File_URI_Map::instance()->bind("/v5/hadoop/upload_file",
                                        std::make_unique<HTTP_File_URI_Entry>(uploads_->path()));
  }
  static void TearDownTestSuite()
  {
    kdc_.reset();
    uploads_.reset();
  }

  // Run as the backup server's own component: keytabs are then read from
  // its upload directory rather than downloaded.
  Kerberos_Connect_Test() : root_("backupd"), rcache_("KRB5RCACHETYPE", "none") {}

  void SetUp() override
  {
    Fake_Hdfs_HA_Client_Test::SetUp();
    cluster_->set_require_ticket_cache(true);
  }

  Cluster_Info kerberos_cluster() const
  {
    Object const ea{{"kerberos", Object{{"keytab", "hdfsuser.keytab"},
                                        {"hdfs_rest_api_principal", "hdfsuser"},
                                        {"hdfs_rpc_api_principal", "hdfsuser"},
                                        {"realm", Object{{"name", kdc_->realm()},
                                                         {"kdc", "127.0.0.1:" + std::to_string(kdc_->port())},
                                                         {"admin_server", "127.0.0.1:749"}}}}}};
    Cluster_Info info = cluster_info();
    info.auth = "kerberos";
    info.namenode_uuid = "nn-record-1";
    info.extended_attrs = ea;
    return info;
  }

  static std::unique_ptr<test_peers::KDC_Fixture> kdc_;
  static std::unique_ptr<test_support::Temp_Dir> uploads_;
  krb5_test::Root root_;
  test_support::Scoped_Env rcache_;
};

std::unique_ptr<test_peers::KDC_Fixture> Kerberos_Connect_Test::kdc_;
std::unique_ptr<test_support::Temp_Dir> Kerberos_Connect_Test::uploads_;

TEST_F(Kerberos_Connect_Test, ConnectsWithTheClustersTicketAndRenewsItOnFailover)
{
  Cluster_Info const info = kerberos_cluster();
  // The servant environment puts the realm into the process-wide krb5.conf.
  ASSERT_TRUE(add_realm_to_krb5_conf(info.extended_attrs, nullptr));

  // Without credentials the NameNode refuses.
  HDFS_Client anonymous;
  const auto& nn1 = cluster_->namenode("nn1");
  EXPECT_FALSE(anonymous.connect(nn1.host.c_str(), static_cast<std::uint16_t>(nn1.rpc_port), options(), false));

  HDFS_Resumption_Client client;
  client.set_cluster_info(info);
  ASSERT_TRUE(client.connect(nn1.host.c_str(), static_cast<std::uint16_t>(nn1.rpc_port), options(600), false));
  ASSERT_TRUE(client.make_dir("/by-kerberos"));
  HDFS_Client::Stat st;
  ASSERT_TRUE(client.stat("/by-kerberos", st));
  EXPECT_EQ(st.owner, "hdfsuser");  // the principal's short name

  std::string const content = pattern(50000);
  cluster_->write_file("/by-kerberos/f", content);
  fakehdfs::Fault f;
  f.op = "read";
  f.after_bytes = 20000;
  f.flip_to = "nn3";
  cluster_->add_fault(f);
  EXPECT_EQ(read_all(client, "/by-kerberos/f", 4096), content);
  EXPECT_EQ(client.host(), cluster_->namenode("nn3").host);
  EXPECT_EQ(counter("connect.nn3"), 1);
}

}  // namespace
