#include "hadoop/job/restore_executor.h"

#include <ace/Log_Msg.h>

namespace hadoop {

bool Restore_Executor::execute_i(const Action_Options*)
{
  ACE_ERROR_RETURN((LM_ERROR,
                    "Restore of job definition '%s' to '%s' failed: this build has no restore executor.\n",
                    def_.id().c_str(), options().location_.c_str()),
                   false);
}

}  // namespace hadoop
