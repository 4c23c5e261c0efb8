#ifndef TESTS_HADOOP_JOB_HIVE_HIVE_JOBS_FIXTURE_H
#define TESTS_HADOOP_JOB_HIVE_HIVE_JOBS_FIXTURE_H

// The ground of the Hive job suites: the whole servant road (shipped
// svc.conf, `starter`, libhadoop.so, libfakehdfs.so), the fake HDFS cluster
// behind the NameNode HTTP peer, the shared backup-server peer (minor
// resource, Hive service record, catalog) and the beeline peer keeping its
// files in the fake cluster. The Hive methods are served through the record
// probe, so a test sees every request a servant received. A job of
// definition "def-e2e" collects its events.

#include <ace/Thread_Mutex.h>

#include <memory>
#include <string>
#include <vector>

#include "host/job/job.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/hadoop/servant/agent_cluster_fixture.h"
#include "tests/support/log_capture.h"
#include "testing/hive/hive_peers.h"

namespace hive_jobs_test {

// Replaces the root's svc.conf by the shipped one with the Hive methods
// (replication, list, drop, partition repair) served through the record
// probe, which appends each request to `record_file`; `served` reads back
// the params of `method` in order, `served_ids` the requests' ids.
void use_recording_conf(test_support::Servant_Root& root, const std::string& record_file);
std::vector<json_spirit::Object> served(const std::string& record_file, const std::string& method);
std::vector<std::string> served_ids(const std::string& record_file, const std::string& method);

class Event_Log : public Job_Event_Sink {
public:
  void job_event(const json_spirit::Object& event) override;
  std::vector<json_spirit::Object> events() const;
  // The alerts raised, in order: "<id> <params>", the id in hex
  // ("0x30000031c0000012 [\"sales\"]").
  std::vector<std::string> alerts() const;
  bool logged(const std::string& needle) const;

private:
  mutable ACE_Thread_Mutex lock_;
  std::vector<json_spirit::Object> events_;
};

class Hive_Jobs : public agent_e2e::Agent_Cluster {
protected:
  Hive_Jobs();
  ~Hive_Jobs() override;

  // The record of the Hive service every request names.
  json_spirit::Object hive_record() const;
  // The cluster record with "hives" holding the Hive service.
  json_spirit::Object cluster() const;
  // The requests of `method` the servants served, in the order they came.
  std::vector<json_spirit::Object> served(const std::string& method) const;
  void put_entries(const std::vector<std::string>& entries);
  // Copies `paths` of the live tree aside, as a backup set would hold
  // them; restore_from_copy brings a restore selection back from there
  // below its target location, false when a selected path is not there.
  void keep_copy(const std::vector<std::string>& paths);
  bool restore_from_copy(json_spirit::Object& params);

  test_peers::Hive_Peers hive_;
  hive_test::Agent_Env hive_env_;
  Job_Definition_var def_;
  Job_var job_;
  std::shared_ptr<Event_Log> events_;
  test_support::Log_Capture log_;
  std::string const record_file_;
  std::string const copy_dir_;
};

}  // namespace hive_jobs_test

#endif
