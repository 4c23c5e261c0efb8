#ifndef HADOOP_JOB_RESTORE_EXECUTOR_H
#define HADOOP_JOB_RESTORE_EXECUTOR_H

// The executor of restore jobs. A run finds the backup set (named by the
// source's catalog id, by its pool, seq, host and minor resource, or, for a
// disaster-recovery test, the newest set the backup server names), reads
// its storage pool, builds the "hadoop.restore" parameters once and sends
// them to the servant for HDFS sets, or hands them over for Hive and HBase
// sets (restore_handover.h), which call back into execute_hdfs_restore.
//
// A failure returns false after its log line and job alert; the executor
// template turns the job's state into the outcome. A definition without
// options restores with the defaults of Hadoop_Restore_Job_Options and one
// channel.

#include <cstdint>
#include <string>

#include "backup_set/pool_info.h"
#include "hadoop/common/path_convert.h"
#include "hadoop/job/hadoop_restore_job_options.h"
#include "hadoop/job/hadoop_restore_job_source.h"
#include "host/file_backup/dr_test_context.h"
#include "host/job/job_event_handler.h"
#include "host/json/value.h"
#include "job/job_executor_t.h"

namespace hadoop {

class Restore_Executor
  : public Job_Executor_T<Hadoop_Restore_Job_Source, Hadoop_Restore_Job_Options, Job_Event_Handler> {
public:
  explicit Restore_Executor(Job& job);
  ~Restore_Executor() override {}

  // The set to restore and its pool: by the source's catalog id, by the
  // pool, seq, host and minor resource it names, or, in a test, by the
  // context (prepare_hdfs_dr_test); false after its alert.
  bool locate_set();
  // Finds the set by the source's catalog id (or, in a test, by the
  // context prepare_hdfs_dr_test completed) and takes its fields; false
  // when there is none or it lacks its pool, host, minor resource or seq.
  bool get_catalog();
  // Reads the set's "storages", "minor_resource_id", "host_uuid", "type",
  // "incarnation" and "seq" into the members; the same conditions.
  bool extract_set_info(const json_spirit::Object& set);
  // Loads the saved test context, completes it from the newest set (one
  // "dr_test.seqs" call, filtered by the source's pool when it names one),
  // reads that set's pool and the set itself; false after its alert.
  bool prepare_hdfs_dr_test();
  // The "hadoop.restore" parameters of the set found (cluster record,
  // servant environment, incarnation, storage access); false after its
  // alert. Waits first while an MTF pool merges the resource's sets.
  bool collect_hdfs_params(json_spirit::Object& params);
  // One "hadoop.restore" call with its progress thread; a failure raises
  // FAILED_TO_RESTORE_DATA unless the job is being cancelled. A test run
  // saves its context after each successful call.
  bool execute_hdfs_restore(json_spirit::Object& params);

  const std::string& pool_uuid() const { return pool_uuid_; }
  std::int64_t backup_seq() const { return backup_seq_; }
  const file_backup::File_DR_Test_Context& dr_ctx() const { return dr_ctx_; }

protected:
  bool execute_i(const Action_Options* opts) override;

  // The definition's options, or the defaults when it has none.
  const Hadoop_Restore_Job_Options& options() const { return opts_ != nullptr ? *opts_ : defaults_; }

private:
  bool get_catalog_or_alert();
  bool get_backup_set(const std::string& catalog_id, json_spirit::Object& set);
  bool read_pool(const std::string& uuid, bool refresh, int max_seconds_retry);
  bool collect_incarnation(std::uint32_t& incarnation, std::uint32_t& channels, std::string& uri);
  // The full set that opened the chain of the set restored: the one its
  // record names, or, when it names none (a source naming pool and seq, or
  // a record without it), the incarnation view of the kind's module.
  bool lookup_incarnation(std::uint32_t& incarnation, std::uint32_t& channels, std::string& uri);
  bool collect_storage_access(json_spirit::Object& params);
  bool dispatch(json_spirit::Object& params);
  void alert(std::uint64_t id, const json_spirit::Value& params = json_spirit::Value::null);
  void common_alert(int code, const std::string& param);

  Hadoop_Restore_Job_Options defaults_;
  std::string pool_uuid_;
  std::string backup_host_id_;
  std::string backup_minor_resource_id_;
  std::string set_type_;
  std::string full_set_uuid_;  // the found set's "incarnation"
  std::int64_t backup_seq_ = 0;
  file_backup::File_DR_Test_Context dr_ctx_;
  std::string location_;
  std::uint64_t concurrent_ = 1;
  bool dr_test_ = false;
  bool standalone_ = false;
  Path_Converter_Params path_conv_params_;
  Pool_Info pool_info_;
  json_spirit::Object cluster_info_;
};

}  // namespace hadoop

#endif
