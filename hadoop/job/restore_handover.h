#ifndef HADOOP_JOB_RESTORE_HANDOVER_H
#define HADOOP_JOB_RESTORE_HANDOVER_H

// Where a restore job hands over the restores that are more than HDFS
// files: a "Hive" source goes to run_hive_restore, an "HBase" source to
// run_hbase_restore, each with the "hadoop.restore" parameters the
// executor collected (they already hold "env" and every other key) and
// the executor's own HDFS restore, which they call for every HDFS
// directory they need back. Each returns the run's result; a failure is
// logged and alerted where it happens.

#include <cstddef>
#include <functional>

#include "hadoop/job/hadoop_restore_job_options.h"
#include "hadoop/job/hadoop_restore_job_source.h"
#include "host/job/job.h"
#include "host/json/value.h"

namespace hadoop {

// One "hadoop.restore" call with its progress thread and alerts: the
// executor's execute_hdfs_restore.
typedef std::function<bool(json_spirit::Object& params)> HDFS_Restore;

// What a hand-over receives of the restore job; every reference outlives it.
struct Restore_Handover {
  const Job_Definition& def;
  const Hadoop_Restore_Job_Options& opts;
  const Hadoop_Restore_Job_Source& src;
  const json_spirit::Object& cluster_info;
  Job& job;
  std::size_t concurrent;
  HDFS_Restore hdfs_restore;
};

bool run_hive_restore(const Restore_Handover& handover, json_spirit::Object params);
bool run_hbase_restore(const Restore_Handover& handover, json_spirit::Object& params);

}  // namespace hadoop

#endif
