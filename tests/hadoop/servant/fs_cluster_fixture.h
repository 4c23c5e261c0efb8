#ifndef TESTS_HADOOP_SERVANT_FS_CLUSTER_FIXTURE_H
#define TESTS_HADOOP_SERVANT_FS_CLUSTER_FIXTURE_H

// A fake HDFS cluster of two NameNodes (nn1 active, nn2 standby) served
// over WebHDFS and JMX by the NameNode HTTP peer, and the cluster record
// that requests carry for it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/json/value.h"
#include "testing/fakehdfs/fake_cluster.h"
#include "testing/namenode_http/namenode_http_peer.h"

namespace fs_test {

class FS_Cluster {
public:
  FS_Cluster();

  fakehdfs::Fake_Cluster& cluster() { return cluster_; }
  fakehdfs::Namenode_Http_Peer& http() { return *http_; }

  // {"uuid", "namenodes": [nn1, nn2], "active_namenode": nn1} with simple
  // authentication as user "hdfs".
  json_spirit::Object record() const;
  json_spirit::Object namenode(const std::string& id) const;

private:
  fakehdfs::Fake_Cluster cluster_;
  std::unique_ptr<fakehdfs::Namenode_Http_Peer> http_;
};

// A file of the cluster with group "staff", its owner, mode and both times
// given.
struct Seeded_File {
  std::string path;
  std::string content;
  int permission;
  std::string owner;
  std::int64_t mtime_ms;
};

void seed_files(fakehdfs::Fake_Cluster& cluster, const std::vector<Seeded_File>& files);

// Every file of `files` exists below `target` (`target` + its path) with
// the same content, owner, group, mode and modification time.
void expect_tree(const fakehdfs::Fake_Cluster& cluster, const std::string& target,
                 const std::vector<Seeded_File>& files);

// Fails the `op` ("read", "write") calls below `path` (everywhere when
// empty) once `after_bytes` bytes went through, with the errno of a lost
// NameNode, and makes `to` the active NameNode then: a failover in the
// middle of a file. Returns the fault's id.
std::string fail_over_during(fakehdfs::Fake_Cluster& cluster, const std::string& op, std::int64_t after_bytes,
                             const std::string& to, const std::string& path = std::string());

// Holds the first file the writer opens below the snapshots of `dir` (a
// snapshottable directory) until the test releases the returned fault id
// (Fake_Cluster::wait_held / release): what the test does meanwhile happens
// after the snapshot was taken and before any file was read.
std::string hold_first_snapshot_read(fakehdfs::Fake_Cluster& cluster, const std::string& dir);

}  // namespace fs_test

#endif
