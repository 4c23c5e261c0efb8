// The HBase branch of a backup run: exported snapshots (full) or HFiles
// replayed from the write-ahead logs (incremental) become the entries, and
// the set is committed with its snapshot tables, HFiles and WAL timestamp.
#include <ace/Log_Msg.h>

#include "hadoop/job/backup_executor.h"
#include "host/job/job_definition_subtype.h"

namespace hadoop {

bool Backup_Executor::prepare_hbase_entries(std::vector<std::string>& entries)
{
  if (subtype_ != JOB_DEFINITION_SUBTYPE_FULL && subtype_ != JOB_DEFINITION_SUBTYPE_INCREMENTAL) {
    ACE_ERROR_RETURN((LM_ERROR, "Unexpected Job def sub_type: %d.\n", subtype_), false);
  }
  hbase::backup::Entries_Param const param(*src_, *opts_, def_, cluster_info_, hadoop_env_, tgt_.id(), job_, true);
  hbase_run_.full = subtype_ == JOB_DEFINITION_SUBTYPE_FULL;
  bool const prepared = hbase::backup::prepare_backup(param, act_.start_time.load(), hbase_run_);
  if (hbase_run_.full)
    subtype_ = JOB_DEFINITION_SUBTYPE_FULL;
  hbase_wal_ms_timestamp_ = hbase_run_.wal_ms_timestamp;
  if (!prepared)
    return false;
  entries = hbase_run_.entries;
  return true;
}

bool Backup_Executor::commit_hbase_backup_set(const json_spirit::Object& meta, const std::string& incarnation,
                                              const std::string& last_uuid)
{
  return hbase::backup::commit_hbase_backup_set(meta, run_facts(incarnation, last_uuid), hbase_run_);
}

bool Backup_Executor::delete_hbase_residual_files() { return hbase::backup::delete_residual_files(hbase_run_); }

}  // namespace hadoop
