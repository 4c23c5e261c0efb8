// The Hive branch of a backup run: replication dumps of the resource's
// databases become the entries, and the set is committed with its dump
// files and tables. This build has no job-side Hive backup: a Hive source
// fails the run with alert 0x70000031c0000003 rather than backing up
// nothing.
#include <ace/Log_Msg.h>

#include "hadoop/common/agent_hadoop_errors.h"
#include "hadoop/job/backup_executor.h"

namespace hadoop {

bool Backup_Executor::prepare_hive_entries(std::vector<std::string>&)
{
  alert(AGENT_HADOOP_ERROR_FAILED_TO_GET_BACKUP_ENTRIES);
  ACE_ERROR_RETURN((LM_ERROR, "Backup of job definition '%s' failed: this build has no Hive backup.\n",
                    def_.id().c_str()),
                   false);
}

bool Backup_Executor::commit_hive_backup_set(const json_spirit::Object&, const std::string&, const std::string&,
                                             bool)
{
  ACE_ERROR_RETURN((LM_ERROR, "Failed to build Hive catalog.\n"), false);
}

bool Backup_Executor::delete_hive_residual_files() { return true; }

}  // namespace hadoop
