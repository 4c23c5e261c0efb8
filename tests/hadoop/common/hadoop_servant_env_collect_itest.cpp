// Configuration files named by a cluster record are fetched from the
// backup-server peer into the cluster's own directory.
#include <gtest/gtest.h>

#include "hadoop/common/hadoop_servant_env.h"
#include "tests/hadoop/common/backupd_peer_fixture.h"
#include "tests/hadoop/common/krb5_test_env.h"
#include "tests/support/log_capture.h"

using hadoop::Servant_ENV;
using json_spirit::Object;

namespace {

// Fixture over the backup-server peer with faults and the request log cleared before each test.
// log_ captures every log line of the test.
class Collect_Files : public test_support::Backupd_Peer_Test {
protected:
  void SetUp() override
  {
    Backupd_Peer_Test::SetUp();
    peer().clear_faults();
    peer().clear_requests();
  }

  // Minimal cluster record: a uuid plus a simple-auth active namenode whose
  // extended_attrs.config_files maps each file name to an upload id.
  static Object cluster(Object config_files)
  {
    return Object{{"uuid", "cluster-1"},
                  {"active_namenode",
                   Object{{"uuid", "nn-1"},
                          {"auth", "simple"},
                          {"extended_attrs", Object{{"config_files", std::move(config_files)}}}}}};
  }

  krb5_test::Root root_;
  test_support::Log_Capture log_;
};

}  // namespace

TEST_F(Collect_Files, TakenFilesLandInTheClustersDirectoryUnderTheirKeys)
{
  ASSERT_TRUE(peer().put_file("u1", "<configuration>core</configuration>"));
  ASSERT_TRUE(peer().put_file("u2", "<configuration>yarn</configuration>"));
  Servant_ENV e;
  // numbers.xml maps to a number rather than an upload id. It is skipped without failing the
  // collection and no file is written for it.
  ASSERT_TRUE(e.collect_from_cluster_info(
      cluster(Object{{"core-site.xml", "u1"}, {"numbers.xml", 5}, {"yarn-site.xml", "u2"}}), 60))
      << log_.text();
  EXPECT_EQ(e.core_conf_path, root_.var("hadoop/cluster-1"));
  EXPECT_EQ(krb5_test::read_file(root_.var("hadoop/cluster-1/core-site.xml")), "<configuration>core</configuration>");
  EXPECT_EQ(krb5_test::read_file(root_.var("hadoop/cluster-1/yarn-site.xml")), "<configuration>yarn</configuration>");
  EXPECT_FALSE(krb5_test::exists(root_.var("hadoop/cluster-1/numbers.xml")));
  // The servant accepts the directory it is given.
  Servant_ENV back;
  EXPECT_TRUE(back.load(json_spirit::Value(e.dump())));
}

TEST_F(Collect_Files, AFileThatCannotBeFetchedFailsTheCollection)
{
  ASSERT_TRUE(peer().put_file("u1", "core"));
  // u2 answers 404, so hdfs-site.xml cannot be fetched. The collection fails, yet core_conf_path
  // is already set and core-site.xml is still written.
  ASSERT_TRUE(peer().fail("upload_file/u2", -1, 404));
  Servant_ENV e;
  EXPECT_FALSE(e.collect_from_cluster_info(cluster(Object{{"core-site.xml", "u1"}, {"hdfs-site.xml", "u2"}}), 1));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to get Hadoop XML file: u2.\n"));
  EXPECT_EQ(e.core_conf_path, root_.var("hadoop/cluster-1"));
  EXPECT_TRUE(krb5_test::exists(root_.var("hadoop/cluster-1/core-site.xml")));
}

TEST_F(Collect_Files, AHostileKeyStopsTheCollectionBeforeAnyRequest)
{
  ASSERT_TRUE(peer().put_file("u1", "core"));
  Servant_ENV e;
  // The key ../../x would leave the cluster directory. Names are checked before any download, so
  // even the valid core-site.xml is not fetched and the directory is never created.
  EXPECT_FALSE(e.collect_from_cluster_info(cluster(Object{{"../../x", "u1"}, {"core-site.xml", "u1"}}), 60));
  EXPECT_TRUE(peer().requests().empty());
  EXPECT_FALSE(krb5_test::exists(root_.var("hadoop/cluster-1")));
  // Nothing is written where the refused key would have pointed either.
  EXPECT_FALSE(krb5_test::exists(root_.base() + "/var/opt/kelvora/vantrel3/x"));
}
