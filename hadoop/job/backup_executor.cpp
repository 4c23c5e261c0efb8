#include "hadoop/job/backup_executor.h"

#include <ace/Log_Msg.h>

namespace hadoop {

bool Backup_Executor::execute_i(const Action_Options*)
{
  if (opts_ == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "Backup job definition '%s' has no options; nothing is backed up.\n",
                      def_.id().c_str()),
                     false);
  ACE_ERROR_RETURN((LM_ERROR, "Backup of job definition '%s' failed: this build has no backup executor.\n",
                    def_.id().c_str()),
                   false);
}

}  // namespace hadoop
