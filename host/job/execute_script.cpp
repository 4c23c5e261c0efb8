#include "host/job/execute_script.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Record.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/OS_NS_unistd.h>

#include <cstdlib>

#include "host/job/job.h"
#include "host/process/process_options.h"
#include "host/process/text_process_handler.h"

namespace {

// What a definition's script sees of the agent's environment: enough to
// find programs and speak the right language, nothing the agent holds for
// itself (credential caches, keys).
const char* const SCRIPT_ENV_ALLOW_LIST[] = {"PATH", "HOME", "LANG", "LC_ALL", "TZ", "USER",
                                             "LOGNAME", "TMPDIR", "COMPONENT", nullptr};
const char* const DEFAULT_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
// A line longer than this reaches the log in pieces.
const unsigned MAX_LINE_KIB = 16;

// Hands each line the script prints to the job's log callback, or drops it.
class Script_Handler : public Text_Process_Handler {
public:
  explicit Script_Handler(ACE_Log_Msg_Callback_var log)
    : Text_Process_Handler(TPHF_QUIET, MAX_LINE_KIB), log_(std::move(log))
  {
  }

  int handle_stdout_line(const char* line, std::size_t length) override { return hand(line, length); }
  int handle_stderr_line(const char* line, std::size_t length) override { return hand(line, length); }

private:
  int hand(const char* line, std::size_t length)
  {
    if (log_ == nullptr)
      return 0;
    std::string const text = std::string(line, length) + "\n";
    ACE_Log_Record record(LM_INFO, ACE_OS::gettimeofday(), static_cast<long>(ACE_OS::getpid()));
    record.msg_data(text.c_str());
    log_->log(record);
    return 0;
  }

  ACE_Log_Msg_Callback_var log_;
};

Process_Options script_options(const std::string& script)
{
  Process_Options opts;
  opts.add_arg("/bin/sh");
  opts.add_arg("-c");
  // The script's text stays out of log lines: definitions may carry secrets.
  opts.add_secret_arg(script);
  for (const char* const* name = SCRIPT_ENV_ALLOW_LIST; *name != nullptr; ++name)
    if (const char* value = std::getenv(*name))
      opts.setenv(*name, value);
  if (opts.getenv("PATH") == nullptr)
    opts.setenv("PATH", DEFAULT_PATH);
  // On a job's thread a stop of the run ends the script and all it started,
  // so the stop is not left waiting for a script that may never end.
  if (Job* job = Job::of_job_thread())
    opts.stop_when([job] { return job->stop_requested(); });
  return opts;
}

}  // namespace

bool execute_script(const std::string& script, bool echo_script, ACE_Log_Msg_Callback_var log)
{
  if (script.empty())
    return true;
  Process_Options const opts = script_options(script);
  Script_Handler handler(std::move(log));
  if (echo_script)
    ACE_DEBUG((LM_INFO, "Running %s\n", opts.command_for_log().c_str()));
  int const status = handler.call(5, opts);
  if (status == 0)
    return true;
  ACE_DEBUG((LM_INFO, "A script of the job definition failed: %s.\n", handler.outcome().describe().c_str()));
  return false;
}
