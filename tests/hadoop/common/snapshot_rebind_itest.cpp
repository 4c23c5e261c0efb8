// The snapshot manager of a backup on a Kerberos cluster (a real KDC,
// SPNEGO on the NameNode HTTP peer): when the NameNode fails over while
// the writer runs, the snapshots are removed through the NameNode active
// now, found among the cluster's own NameNode records.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "hadoop/servant/hdfs/hdfs_snapshot_manager.h"
#include "tests/hadoop/common/namenode_peer_fixture.h"
#include "tests/support/log_capture.h"

using namenode_test::NameNode_Peer_Cluster;
using namenode_test::Transport;

namespace {

std::string file_text(const std::string& path)
{
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Snapshot_Rebind_Kerberos, SnapshotsAreRemovedThroughTheNameNodeActiveAfterAFailover)
{
  NameNode_Peer_Cluster peers(2, Transport::SPNEGO);
  test_support::Log_Capture log;
  peers.cluster().write_file("/data/f", "x");
  peers.cluster().allow_snapshot("/data");

  HDFS_Snapshot_Manager mgr;
  ASSERT_TRUE(mgr.init(peers.cluster_info("nn1"))) << log.text();
  std::set<std::string> dirs;
  ASSERT_TRUE(mgr.get_snapshottable_dirs({"/data"}, dirs)) << log.text();
  ASSERT_TRUE(mgr.create_snapshot("def-1", dirs)) << log.text();
  ASSERT_EQ(mgr.records().size(), 1u);
  std::string const snapshot = "/data/.snapshot/" + mgr.records().front().name;
  ASSERT_TRUE(peers.cluster().exists(snapshot));

  peers.cluster().make_active("nn2");
  EXPECT_TRUE(mgr.delete_snapshot()) << log.text();
  EXPECT_TRUE(mgr.records().empty());
  EXPECT_FALSE(peers.cluster().exists(snapshot));
  // The cache of the active NameNode names it by its own uuid.
  EXPECT_EQ(file_text(peers.cache_path()).find("\"nn2-uuid\"") != std::string::npos, true)
      << file_text(peers.cache_path());
}

}  // namespace
