// The Hive branch of a backup run: replication dumps of the resource's
// databases become the entries (hive::backup::Entries_Handler), and the set
// is committed with its dump files and tables.
#include <ace/Log_Msg.h>

#include <cerrno>
#include <new>

#include "hadoop/common/agent_hadoop_errors.h"
#include "hadoop/job/backup_executor.h"
#include "hadoop/job/hive/hive_backup_set_commit.h"
#include "lumo/check.h"

namespace hadoop {

bool Backup_Executor::prepare_hive_entries(std::vector<std::string>& entries)
{
  hive_entries_handler_.reset(new (std::nothrow) hive::backup::Entries_Handler(
    *src_, *opts_, def_, cluster_info_, hadoop_env_, static_cast<unsigned long>(channels_), job_));
  if (!hive_entries_handler_) {
    errno = ENOMEM;
    return false;
  }
  if (!hive_entries_handler_->dump()) {
    alert(AGENT_HADOOP_ERROR_FAILED_TO_REPL_DUMP_HIVE);
    ACE_ERROR_RETURN((LM_ERROR, "Failed to dump database by entries.\n"), false);
  }
  if (!hive_entries_handler_->generate_mtf_entries(entries)) {
    alert(AGENT_HADOOP_ERROR_FAILED_TO_REPL_DUMP_HIVE);
    ACE_ERROR_RETURN((LM_ERROR, "Failed to generate entries from dump results.\n"), false);
  }
  return true;
}

bool Backup_Executor::commit_hive_backup_set(const json_spirit::Object& meta, const std::string& incarnation,
                                             const std::string& last_uuid, bool snapshot)
{
  LUMO_CHECK_NOT_NULL(hive_entries_handler_, false);
  return commit_hive_set(meta, run_facts(incarnation, last_uuid), snapshot,
                         hive_entries_handler_->repl_dump_results());
}

bool Backup_Executor::delete_hive_residual_files()
{
  return !hive_entries_handler_ || hive_entries_handler_->delete_residual_files();
}

}  // namespace hadoop
