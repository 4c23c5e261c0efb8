#ifndef TESTS_HADOOP_JOB_BACKUP_JOB_FIXTURE_H
#define TESTS_HADOOP_JOB_BACKUP_JOB_FIXTURE_H

// Backup jobs through the whole road: `agent job` (with host settings that
// point it at the shared backup-server peer) runs the module's backup
// executor, which asks the peer for the pool, the previous instance, the
// cluster record and the minor resource's entries, calls the real "hadoop"
// servant (`starter` with the shipped svc.conf, libhadoop.so, libfakehdfs
// through the root's libhdfs.conf) over the fake cluster served by the
// NameNode HTTP peer, and commits the set into the peer's catalog.
//
// Each test gets its own product root, pool directory, pool uuid and minor
// resource (entries "/data"), so sets of other tests never mix in.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/json/value.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/host/programs/agent/agent_runner.h"
#include "tests/support/servant_root.h"
#include "testing/backup_server/backup_server_peer.h"

namespace job_e2e {

class Backup_Job_Cluster : public ::testing::Test {
protected:
  Backup_Job_Cluster();
  ~Backup_Job_Cluster() override;

  // A backup definition of the fixture's minor resource into its pool;
  // `subtype` "full" or "incremental", `source_name` the source kind.
  json_spirit::Value backup_definition(const std::string& id, const std::string& subtype,
                                       const json_spirit::Object& options = json_spirit::Object(),
                                       const std::string& source_name = "HDFS") const;

  // `agent job` with the fixture's host settings; no run may show the
  // backup server's access key in its log or events. `on_start` as
  // agent_test::run_agent_job calls it, at the first event `first` accepts
  // (any, when not given).
  agent_test::Agent_Job_Run run(const std::vector<json_spirit::Value>& definitions,
                                const std::function<void(pid_t)>& on_start = nullptr,
                                const agent_test::Event_Filter& first = nullptr);

  // The sets of the fixture's pool committed so far, in commit order.
  std::vector<json_spirit::Object> committed_sets();
  // The regular files of a committed set, read back in this process.
  std::map<std::string, std::string> read_set(const json_spirit::Object& set);

  // Replaces the minor resource's record (the given patterns and entries).
  void put_minor_resource(const std::vector<std::string>& exclusion = {},
                          const std::vector<std::string>& inclusion = {},
                          const std::vector<std::string>& entries = {"/data"});
  // Re-registers the pool with another url scheme.
  void use_pool_scheme(const std::string& scheme);

  // Waits (bounded) until the activity record of `definition` shows
  // `state`; false when it never did.
  bool wait_for_state(const std::string& definition, int state);
  // ... until it shows a stop: CANCELING, or CANCELED once a run ended on
  // it.
  bool wait_for_stop(const std::string& definition);
  // Waits (bounded) until the peer has answered more than `count` merge
  // queries in all.
  bool wait_for_merge_queries(std::int64_t count);

  test_support::Servant_Root root_;
  fs_test::FS_Cluster fs_;
  test_peers::Backup_Server_Peer* backupd_ = nullptr;
  std::string const pool_uuid_;
  std::string const minor_resource_id_;
  std::string host_id_;  // the cluster's uuid

private:
  bool wait_for_state_that(const std::string& definition, const std::function<bool(int)>& accepts);

  std::string const pool_dir_;
  std::string settings_;
  int reads_ = 0;
};

// The alert ids (as the job reports them, "0x...") that `definition` raised.
std::vector<std::string> alerts_of(const agent_test::Agent_Job_Run& run, const std::string& definition);
std::string alert_text(std::uint64_t id);
// The value of the "activity" of the "start" event of `definition`.
std::string activity_of(const agent_test::Agent_Job_Run& run, const std::string& definition);
// Whether a "log" event of `definition` holds `text`: what the job
// reports, the servant's lines included.
bool in_job_log(const agent_test::Agent_Job_Run& run, const std::string& definition, const std::string& text);
// Every event of the run, one JSON line each (for failure messages).
std::string events_text(const agent_test::Agent_Job_Run& run);
// A run that was stopped says so in the log of `definition`: "The run is
// canceled.", and the set line's ": the run was canceled"; and no error or
// warning line names a path below `files` (the stop cut its calls short,
// which is no failure of theirs).
void expect_told_as_stopped(const agent_test::Agent_Job_Run& run, const std::string& definition,
                            const std::string& files);

}  // namespace job_e2e

#endif
