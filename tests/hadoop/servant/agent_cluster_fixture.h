#ifndef TESTS_HADOOP_SERVANT_AGENT_CLUSTER_FIXTURE_H
#define TESTS_HADOOP_SERVANT_AGENT_CLUSTER_FIXTURE_H

// The whole process road of the "hadoop" servant: requests go through the
// `agent` program, which starts `starter` with the shipped svc.conf, which
// loads libhadoop.so, which loads libfakehdfs.so through the libhdfs.conf of
// the test's private product root. The fake cluster (two NameNodes) is
// served over WebHDFS and JMX by the NameNode HTTP peer. The storage pool is
// a local directory that the shared backup-server peer names (the servant
// asks the peer for it, with the server and key of the requests' "env");
// the root also holds the job's activity record, which the test maps as the
// job side does.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/job/job_activity.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/hadoop/servant/servant_requests.h"
#include "tests/host/programs/agent/agent_runner.h"
#include "testing/backup_server/backup_server_peer.h"
#include "tests/support/servant_root.h"

namespace agent_e2e {

class Agent_Cluster : public ::testing::Test {
protected:
  Agent_Cluster();
  ~Agent_Cluster() override;

  agent_test::Agent_Run agent(const std::string& method, const json_spirit::Object& params);

  json_spirit::Object backup_params(bool snapshot, std::uint64_t channels,
                                    const std::vector<std::string>& entries = {"/data"});
  json_spirit::Object restore_params(const std::string& target, std::int64_t seq);
  // The "env" of every request: the shared backup-server peer and its key.
  json_spirit::Object servant_env() const;

  // The set with sequence number `seq`, read back in this process.
  std::map<std::string, std::string> read_set(std::uint32_t seq, std::size_t channels);
  // The data file of channel `channel` of the set with sequence number `seq`.
  std::string data_file(std::uint32_t seq, std::uint32_t channel) const;

  // Requests of `op` the NameNode HTTP peer answered with 200.
  std::size_t ops(const std::string& op);

  test_support::Servant_Root root_;
  fs_test::FS_Cluster fs_;
  Job_Activity_Handle act_;
  test_peers::Backup_Server_Peer* backupd_ = nullptr;

private:
  servant_test::Set_Place const place_;
  std::string const pool_;
  std::string const definition_ = "def-e2e";
  int reads_ = 0;
};

// Readies `root` for the process road (the shipped svc.conf, libhdfs.conf
// naming libfakehdfs), makes the pool directory `pool_dir` and points this
// process at the shared backup-server peer, which it returns; throws when
// any of it fails. `forget_backup_server` undoes the pointing.
test_peers::Backup_Server_Peer* ready_process_road(test_support::Servant_Root& root, const std::string& pool_dir);
void forget_backup_server();

// True when an error's data (as the agent prints it) carries alert `id`.
bool has_alert(const json_spirit::Value& data, std::uint64_t id);

}  // namespace agent_e2e

#endif
