#ifndef TESTS_HADOOP_JOB_HIVE_HIVE_AGENT_JOBS_FIXTURE_H
#define TESTS_HADOOP_JOB_HIVE_HIVE_AGENT_JOBS_FIXTURE_H

// Hive jobs through `agent job`: the backup jobs' ground (the real servant
// road, the fake HDFS cluster behind the NameNode HTTP peer, the shared
// backup-server peer with the test's pool and minor resource) plus the
// beeline peer keeping its files in the fake cluster, with the Hive service
// registered for the cluster. The Hive servant methods are served through
// the record probe, so a test sees every request a servant received.
//
// The beeline peer starts with "default", "sales" (tables items, orders,
// archive) and "hr" (table staff), one data file per table.

#include <string>
#include <vector>

#include "host/json/value.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/hadoop/job/backup_job_fixture.h"
#include "testing/hive/hive_peers.h"

namespace hive_jobs_test {

class Hive_Agent_Jobs : public job_e2e::Backup_Job_Cluster {
protected:
  Hive_Agent_Jobs();

  // Points the minor resource at `entries` ("/cluster/hive/<db>[/<table>]").
  void put_entries(const std::vector<std::string>& entries);
  // Runs a backup job of `entries` over `channels` that must succeed and
  // returns the one set it committed (an empty object after a failure).
  json_spirit::Object back_up(const std::vector<std::string>& entries, int channels);
  // A restore definition of `databases` from `set` under the existing-database
  // policy `existing`, over 2 channels into the temporary directory
  // "/staging"; `options` add to or replace those options.
  json_spirit::Value restore_definition(const std::string& id, const json_spirit::Object& set,
                                        const std::string& existing, const std::vector<std::string>& databases,
                                        const json_spirit::Object& options = json_spirit::Object()) const;
  // The same with the source's `entries` as given ({"database"} or
  // {"table": "<db>[/<table>]"} objects).
  json_spirit::Value restore_definition_of(const std::string& id, const json_spirit::Object& set,
                                           const std::string& existing, const json_spirit::Array& entries,
                                           const json_spirit::Object& options = json_spirit::Object()) const;

  // Drops databases behind Hive's back, their directories included.
  void drop_databases(const std::vector<std::string>& names);
  json_spirit::Object databases();
  json_spirit::Array tables_of(const std::string& database);
  // A REPL DUMP directory is still in HDFS.
  bool dumps_left();
  // The temporary directory "/staging" holds anything.
  bool staging_left();

  // The requests of `method` the servants received (params; their ids), in
  // the order they came.
  std::vector<json_spirit::Object> served(const std::string& method) const;
  std::vector<std::string> served_ids(const std::string& method) const;

  test_peers::Hive_Peers hive_;
  hive_test::Agent_Env hive_env_;
  std::string const record_file_;
};

// The alerts `definition` raised, as "<id> <params>" ("0x30000031c0000012
// [\"sales\"]").
std::vector<std::string> alerts_with_params(const agent_test::Agent_Job_Run& run, const std::string& definition);

}  // namespace hive_jobs_test

#endif
