// A "Hive" restore source: the Hive restore driver brings the databases
// back, calling the executor's HDFS restore for their directories.
#include "hadoop/job/hive/hive_restore_executor.h"
#include "hadoop/job/restore_handover.h"

namespace hadoop {

bool run_hive_restore(const Restore_Handover& handover, json_spirit::Object params)
{
  hive::restore::Executor executor(handover.def, handover.opts, handover.src, handover.cluster_info, handover.job,
                                   handover.concurrent);
  return executor.execute(handover.hdfs_restore, std::move(params));
}

}  // namespace hadoop
