#ifndef HOST_JOB_EXECUTE_SCRIPT_H
#define HOST_JOB_EXECUTE_SCRIPT_H

// Runs one script of a job definition (precondition, pre-action,
// post-action) through the host's process runner: `/bin/sh -c SCRIPT`, the
// script one argument as the definition gives it, nothing interpolated into
// it, with the agent's PATH, HOME, locale, user and COMPONENT and nothing
// else of its environment. Each line the script writes (standard output
// and error) goes to `log` as an information record; without one the
// output is dropped. The script's text is never logged (definitions may
// carry secrets in it): with `echo_script` the command is logged with the
// text masked. How a failed script ended is logged at information level.
// An empty script succeeds without running anything. On a job's thread
// (Job::set_job_thread) a stop of the run ends the script's process group
// (SIGTERM, SIGKILL 5 s later when it lingers) and the script fails.
//
// True when the script exits with status 0.

#include <string>

#include "host/servant/log_msg_callback.h"

bool execute_script(const std::string& script, bool echo_script, ACE_Log_Msg_Callback_var log);

#endif
