#ifndef TESTS_HADOOP_JOB_HBASE_HBASE_JOB_CLUSTER_H
#define TESTS_HADOOP_JOB_HBASE_HBASE_JOB_CLUSTER_H

// Everything a job-side HBase backup or restore talks to: a private product
// root with the shipped servant configuration, a fake HDFS cluster served
// over WebHDFS by the NameNode HTTP peer, the `hbase` stand-in working in
// that cluster's tree and mirroring into the suite's ZooKeeper server, and
// the shared backup-server peer holding the cluster, HBase, instance and
// minor-resource records and a storage pool in a local directory.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/job/job.h"
#include "host/json/value.h"
#include "testing/backup_server/backup_server_peer.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "testing/zookeeper/zookeeper_fixture.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/support/servant_root.h"

namespace hbase_job_test {

// The ids the records use.
constexpr const char* RESOURCE = "res-hbase";
constexpr const char* HBASE_UUID = "hb-1";
constexpr const char* POOL = "pool-hbase";
constexpr const char* HOST = "host-1";

// Collects what a job reports.
class Event_Sink : public Job_Event_Sink {
public:
  void job_event(const json_spirit::Object& event) override;
  // The ids ("0x...") of the alerts reported, in order.
  std::vector<std::string> alerts() const;
  // The parameters of every alert with that id.
  std::vector<json_spirit::Value> alert_params(const std::string& id) const;

private:
  mutable ACE_Thread_Mutex lock_;
  std::vector<json_spirit::Object> events_;
};

// An incremental run replays the WALs up to the whole second it starts
// in; edits of that same second fall to the next run. Tests that expect a
// run to hold every edit made before it wait for the next second first
// (at most one second).
void wait_for_the_next_second();

// Entries of the cluster's /tmp whose name starts with `prefix`: export and
// restore directories left behind.
std::vector<std::string> tmp_entries(const fakehdfs::Fake_Cluster& cluster, const std::string& prefix);

class HBase_Job_Cluster : public test_peers::ZooKeeper_Suite {
protected:
  HBase_Job_Cluster();
  ~HBase_Job_Cluster() override;

  // The cluster record as the backup server keeps it, with its HBase
  // service under "hbases".
  json_spirit::Object cluster_record() const;
  // The servant environment of every request.
  json_spirit::Object servant_env() const;
  // The minor resource's entries ("/hbase/<uuid>/<ns>[/<table>]").
  void select(const std::vector<std::string>& entries);

  // A job of a definition `id` (a fresh activity record), its alerts and
  // log going to `sink`.
  Job_var make_job(const std::string& id, int type, int subtype, std::shared_ptr<Event_Sink> sink);

  // The distinct cells of a table ("ns:t"; "t" for namespace default) of
  // `peer` (the fixture's own when null).
  std::set<std::string> cells(const std::string& table, const test_peers::HBase_Peer* peer = nullptr) const;
  // The committed sets of the resource, oldest first.
  json_spirit::Array committed_sets();
  // Entries of the fake cluster's /tmp whose name starts with `prefix`.
  std::vector<std::string> tmp_entries(const std::string& prefix);

  test_support::Servant_Root root_;
  fs_test::FS_Cluster fs_;
  std::unique_ptr<test_peers::HBase_Peer> hbase_;
  std::unique_ptr<test_peers::HBase_Peer_Env> hbase_env_;
  test_peers::Backup_Server_Peer* backupd_ = nullptr;
  std::string const pool_dir_;
  // Each test's own: the shared backup server keeps every test's sets.
  std::string const minor_resource_;
};

}  // namespace hbase_job_test

#endif
