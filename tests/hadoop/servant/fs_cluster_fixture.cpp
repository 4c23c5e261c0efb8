/*
 * Builds the two-NameNode fake cluster and its HTTP peer, and turns them into the cluster record
 * JSON that requests carry. Also adds helpers that register faults on the cluster, seed files with
 * attributes, and check a restored tree against those files. The peer is constructed from the
 * cluster, so cluster_ must come first in member order. record() and namenode() read the host and
 * the ports from both objects each time they are called.
 */
#include "tests/hadoop/servant/fs_cluster_fixture.h"

#include <gtest/gtest.h>

namespace fs_test {

namespace {

fakehdfs::Fake_Cluster::Options two_namenodes()
{
  fakehdfs::Fake_Cluster::Options o;
  o.namenodes = 2;
  return o;
}

}  // namespace

// http_ takes cluster_ as its argument, which works only because cluster_ is declared, and so
// constructed, before http_.
FS_Cluster::FS_Cluster() : cluster_(two_namenodes()), http_(new fakehdfs::Namenode_Http_Peer(cluster_)) {}

json_spirit::Object FS_Cluster::namenode(const std::string& id) const
{
  json_spirit::Object nn;
  // The uuid is derived from the id ("nn1" gives "nn1-uuid"). The host and REST port come from the
  // HTTP peer, and the RPC port from the cluster.
  nn["uuid"] = id + "-uuid";
  nn["auth"] = "simple";
  nn["hdfs_host"] = http_->endpoint(id).host;
  nn["hdfs_rpc_api_port"] = cluster_.namenode(id).rpc_port;
  nn["hdfs_rest_api_port"] = http_->port(id);
  nn["hdfs_rest_api_ssl"] = false;
  nn["hdfs_user"] = "hdfs";
  nn["extended_attrs"] = json_spirit::Object();
  return nn;
}

json_spirit::Object FS_Cluster::record() const
{
  json_spirit::Object r;
  r["uuid"] = "cluster-1";
  r["namenodes"] = json_spirit::Array{json_spirit::Value(namenode("nn1")), json_spirit::Value(namenode("nn2"))};
  // The record always names nn1 as active, whichever NameNode the cluster currently makes active.
  r["active_namenode"] = namenode("nn1");
  return r;
}

std::string hold_first_snapshot_read(fakehdfs::Fake_Cluster& cluster, const std::string& dir)
{
  fakehdfs::Fault f;
  f.op = "open";
  f.path = dir + "/.snapshot";
  // The fault holds the first "open" below dir/.snapshot; the id returned by add_fault is what the
  // test later releases.
  f.hold = true;
  return cluster.add_fault(f);
}

std::string fail_over_during(fakehdfs::Fake_Cluster& cluster, const std::string& op, std::int64_t after_bytes,
                             const std::string& to, const std::string& path)
{
  fakehdfs::Fault f;
  f.op = op;
  f.path = path;
  f.after_bytes = after_bytes;
  f.error = 255;
  // Once after_bytes bytes have passed, the fault fails the call with error 255 and makes `to` the
  // active NameNode.
  f.flip_to = to;
  return cluster.add_fault(f);
}

void seed_files(fakehdfs::Fake_Cluster& cluster, const std::vector<Seeded_File>& files)
{
  for (const Seeded_File& s : files) {
    cluster.write_file(s.path, s.content);
    fakehdfs::Attrs attrs;
    attrs.owner = s.owner;
    attrs.group = "staff";
    attrs.permission = s.permission;
    cluster.set_attrs(s.path, attrs);
    // Both times are set to mtime_ms, and the group is always "staff".
    cluster.set_times(s.path, s.mtime_ms, s.mtime_ms);
  }
}

void expect_tree(const fakehdfs::Fake_Cluster& cluster, const std::string& target,
                 const std::vector<Seeded_File>& files)
{
  for (const Seeded_File& s : files) {
    std::string const path = target + s.path;
    fakehdfs::Entry_Status st;
    // A missing path records one failure and skips the rest of that file's checks, so a single
    // absence does not cascade into more failures.
    if (!cluster.status(path, st)) {
      ADD_FAILURE() << path << " is missing";
      continue;
    }
    EXPECT_TRUE(cluster.read_file(path) == s.content) << path;
    EXPECT_EQ(st.owner, s.owner) << path;
    EXPECT_EQ(st.group, "staff") << path;
    EXPECT_EQ(st.permission, s.permission) << path;
    EXPECT_EQ(st.mtime_ms, s.mtime_ms) << path;
  }
}

}  // namespace fs_test
