#include <ace/Log_Msg.h>

#include "hadoop/common/agent_hadoop_errors.h"
#include "hadoop/job/restore_handover.h"
#include "host/job/job_alert.h"

namespace hadoop {

// HBase tables are not restored by this build yet.
bool run_hbase_restore(const Restore_Handover& handover, json_spirit::Object&)
{
  write_job_alert(handover.job, 7, AGENT_HADOOP_ERROR_FAILED_TO_RESTORE_DATA, 0, json_spirit::Value::null, 1);
  ACE_ERROR_RETURN((LM_ERROR, "Restore of job definition '%s' failed: this build restores no HBase data.\n",
                    handover.def.id().c_str()),
                   false);
}

}  // namespace hadoop
