#ifndef HOST_JOB_EXECUTE_SCRIPT_H
#define HOST_JOB_EXECUTE_SCRIPT_H

// Runs one script of a job definition (precondition, pre-action,
// post-action): `/bin/sh -c SCRIPT`, the script one argument as the
// definition gives it, nothing interpolated into it. Each line the script
// writes (standard output and error) goes to `log` as an information
// record; without one the output is dropped. The script's text itself is
// never logged: definitions may carry secrets in it. How the script ended
// is logged at information level. An empty script succeeds without running
// anything.
//
// True when the script exits with status 0.

#include <string>

#include "host/servant/log_msg_callback.h"

bool execute_script(const std::string& script, bool echo_script, ACE_Log_Msg_Callback_var log);

#endif
