#ifndef HADOOP_JOB_BACKUP_EXECUTOR_H
#define HADOOP_JOB_BACKUP_EXECUTOR_H

// The executor of backup jobs: one run, between the definition's pre- and
// post-action. It holds the minor resource's lock for the whole run, reads
// the pool, waits while the pool merges the resource's data, reads the
// previous instance (full or incremental), fetches the cluster record and
// builds the servant environment, prepares the entries by source kind,
// sends one "hadoop.backup" to the servant with the progress thread running
// and commits the set the servant wrote.
//
// A failed run returns false after its alerts; the template turns the
// activity state into the outcome (canceled, paused or failed). A
// definition without options fails the run before anything else.
//
// Source kinds: "Hive" and "HBase" (exact names) have their own entries and
// commits (backup_hive.cpp, backup_hbase.cpp); any other name is HDFS.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hadoop/job/backup_set_commit.h"
#include "hadoop/job/hadoop_backup_job_options.h"
#include "hadoop/job/hadoop_backup_job_source.h"
#include "hadoop/job/hive/hive_backup_entries_handler.h"
#include "hadoop/job/hbase/hbase_backup_run.h"
#include "hadoop/job/last_instance.h"
#include "host/job/common_codes.h"
#include "host/job/job_event_handler.h"
#include "host/job/job_mutex.h"
#include "job/job_executor_t.h"

class Client_IO_Ex;

namespace hadoop {

class Backup_Executor
  : public Job_Executor_T<Hadoop_Backup_Job_Source, Hadoop_Backup_Job_Options, Job_Event_Handler> {
public:
  explicit Backup_Executor(Job& job);
  // Removes what the Hive and HBase entries left in the cluster (alert
  // 0x70000031c0000011 when that fails).
  ~Backup_Executor() override;

  // Writes the run's description into `metadata` (the "metadata" of the
  // "hadoop.backup" request; keys already there are replaced) and sets
  // backup_uri_ to "<host id>/<minor resource id>".
  void get_metadata(json_spirit::Object& metadata);

  // The storage pool of the target: location_, pool_type_ (the url's
  // scheme), multidevice_ and encryption_. False (logged) when the pool is
  // unknown or its url does not parse.
  bool get_pool_info();

protected:
  bool execute_i(const Action_Options* opts) override;

  // Job alerts of level 7: a module id, or a common code with an optional
  // one-string parameter.
  void alert(std::uint64_t id);
  void alert_common(int code, const char* param);

  // The run's kind of source.
  bool is_hive() const;
  bool is_hbase() const;

  // True once a stop (Job::stop_asked), pause or abort was asked for the
  // run: long waits of the executor end then.
  bool stop_requested() const;
  // Takes the minor resource's mutex, waiting while another run of this or
  // another agent process holds it; false (logged) when a stop ends the
  // wait or the mutex cannot be taken at all.
  bool lock_minor_resource(Job_Mutex& mutex);
  // Waits while the pool merges the resource's data, polling the activity
  // state every round; false (logged) when a stop ends the wait.
  bool wait_while_merging();

  // Steps 5 to 8 of the run: snapshot flag, channels, full or incremental,
  // storage prefix, from the previous instance.
  void plan_from_last_instance(const Last_Instance_Info& last);

  // The entries of the run by source kind; false after the kind's alert.
  bool prepare_entries(std::vector<std::string>& entries, std::string& minor_resource_name);
  bool prepare_hdfs_entries(std::vector<std::string>& entries, std::string& minor_resource_name);
  // Hive replication dumps and HBase snapshots or WAL replays become the
  // entries of these two (each in its own file).
  bool prepare_hive_entries(std::vector<std::string>& entries);
  bool prepare_hbase_entries(std::vector<std::string>& entries);

  // The "hadoop.backup" parameters; false after alert 66 (subtype without
  // name) or 65 (LAN-free preparation refused).
  bool build_request(const std::vector<std::string>& entries, const std::string& minor_resource_name,
                     json_spirit::Object& params);
  bool add_transport(json_spirit::Object& params);

  // Sends the request with the progress thread running; false when the
  // servant failed (alert 0x70000031c0000005 unless the job is canceling).
  bool call_servant(const json_spirit::Object& params, json_spirit::Object& result);

  // The commit of the set by source kind; the run's result.
  bool commit(const json_spirit::Object& meta);
  bool commit_hdfs_backup_set(const json_spirit::Object& meta, const std::string& incarnation,
                              const std::string& last_uuid, bool snapshot);
  bool commit_hive_backup_set(const json_spirit::Object& meta, const std::string& incarnation,
                              const std::string& last_uuid, bool snapshot);
  bool commit_hbase_backup_set(const json_spirit::Object& meta, const std::string& incarnation,
                               const std::string& last_uuid);

  // Removes the run's leftover Hive dump (HBase export) directories; false
  // when one could not be removed, true when there was nothing to remove.
  bool delete_hive_residual_files();
  bool delete_hbase_residual_files();

  // What the commit needs to know of the run besides the metadata.
  Backup_Run_Facts run_facts(const std::string& incarnation, const std::string& last_uuid) const;

  // The run's subtype (full, incremental, ...), after any switch to full.
  int subtype_;
  std::string location_;
  std::string pool_type_;
  bool multidevice_ = false;
  std::string encryption_ = "none";
  std::string backup_uri_;
  std::vector<std::string> exclusions_;
  std::vector<std::string> inclusions_;
  std::string uri_prefix_;
  json_spirit::Object cluster_info_;
  json_spirit::Object hadoop_env_;
  std::int64_t hbase_wal_ms_timestamp_ = 0;
  // The HBase branch's handler and results; its export directories go
  // when the executor does.
  hbase::backup::Prepared_Run hbase_run_;

  // What one run of execute_i decided.
  Last_Instance_Info last_;
  std::int64_t channels_ = 1;
  bool snapshot_ = false;
  // The LAN-free session of the run's storage client, when its pool needs one.
  std::unique_ptr<Client_IO_Ex> lanfree_;
  // The Hive dumps of a Hive run; their directories go with the executor.
  std::unique_ptr<hive::backup::Entries_Handler> hive_entries_handler_;
};

}  // namespace hadoop

#endif
