// The HBase branch of a backup run: exported snapshots (full) or HFiles
// replayed from the write-ahead logs (incremental) become the entries, and
// the set is committed with its snapshot tables and HFiles. This build has
// no job-side HBase backup: an HBase source fails the run with alert
// 0x70000031c0000003 rather than backing up nothing.
#include <ace/Log_Msg.h>

#include "hadoop/common/agent_hadoop_errors.h"
#include "hadoop/job/backup_executor.h"

namespace hadoop {

bool Backup_Executor::prepare_hbase_entries(std::vector<std::string>&)
{
  alert(AGENT_HADOOP_ERROR_FAILED_TO_GET_BACKUP_ENTRIES);
  ACE_ERROR_RETURN((LM_ERROR, "Backup of job definition '%s' failed: this build has no HBase backup.\n",
                    def_.id().c_str()),
                   false);
}

bool Backup_Executor::commit_hbase_backup_set(const json_spirit::Object&, const std::string&, const std::string&)
{
  ACE_ERROR_RETURN((LM_ERROR, "HBase entries handler has not init.\n"), false);
}

bool Backup_Executor::delete_hbase_residual_files() { return true; }

}  // namespace hadoop
