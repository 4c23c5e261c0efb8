#ifndef TESTS_HADOOP_WEBSVCS_AGENT_MANAGEMENT_AGENT_H
#define TESTS_HADOOP_WEBSVCS_AGENT_MANAGEMENT_AGENT_H

// The management road as the operator's web service takes it: `agent
// request METHOD PARAMS` with the shipped agent configuration (which binds
// the management methods to libhadoop.so's handlers) and the shipped
// "hadoop" servant configuration, in a private product root, with host
// settings that point the agent at the shared backup-server peer. Servants
// load libfakehdfs through the root's libhdfs.conf.

#include <string>
#include <vector>

#include "host/json/value.h"
#include "testing/backup_server/backup_server_peer.h"
#include "tests/host/programs/agent/agent_runner.h"
#include "tests/support/servant_root.h"

namespace mgmt_e2e {

class Management_Agent {
public:
  Management_Agent();
  ~Management_Agent();

  // agent -s SETTINGS request METHOD PARAMS. The backup server's access key
  // stays out of every log line.
  agent_test::Agent_Run request(const std::string& method, const json_spirit::Value& params);

  // TLS peers are verified against `ca_file` from now on.
  void trust(const std::string& ca_file);

  // Hive, HBase and cluster records at the backup server, and the instance
  // record of resource `resource_uuid` whose extended attributes are
  // `extended_attrs`.
  void put_record(const std::string& type, const std::string& uuid, const json_spirit::Object& record);
  void put_instance(const std::string& resource_uuid, const json_spirit::Object& extended_attrs);

  test_support::Servant_Root& root() { return root_; }
  test_peers::Backup_Server_Peer& backupd() { return *backupd_; }
  // <var dir>/hadoop/<cluster uuid>/<file>.
  std::string cluster_file(const std::string& cluster_uuid, const std::string& file) const;

private:
  void write_settings();

  test_support::Servant_Root root_;
  test_peers::Backup_Server_Peer* backupd_ = nullptr;
  std::string settings_;
  std::string ca_file_;
};

// Sets WebSocket_Options and Host_Manager of this process to the shared
// backup-server peer for its life (for handlers called in-process).
class In_Process_Host {
public:
  explicit In_Process_Host(const test_peers::Backup_Server_Peer& backupd);
  ~In_Process_Host();
};

}  // namespace mgmt_e2e

#endif
