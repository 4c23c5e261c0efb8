#include "host/job/execute_script.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Record.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/Time_Value.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

void hand_line(const std::string& line, const ACE_Log_Msg_Callback_var& log)
{
  if (log == nullptr)
    return;
  std::string text = line + "\n";
  ACE_Log_Record record(LM_INFO, ACE_OS::gettimeofday(), static_cast<long>(getpid()));
  record.msg_data(text.c_str());
  log->log(record);
}

// Runs the script with standard output and error on one pipe; false when
// it cannot start.
bool spawn_script(const std::string& script, pid_t& pid, int& out)
{
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::string sh = "/bin/sh", dash_c = "-c", text = script;
  char* argv[] = {&sh[0], &dash_c[0], &text[0], nullptr};
  int const rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    errno = rc;
    return false;
  }
  out = fds[0];
  return true;
}

}  // namespace

bool execute_script(const std::string& script, bool echo_script, ACE_Log_Msg_Callback_var log)
{
  if (script.empty())
    return true;
  if (echo_script)
    hand_line("running a script of the job definition", log);
  pid_t pid = -1;
  int out = -1;
  if (!spawn_script(script, pid, out))
    ACE_ERROR_RETURN((LM_ERROR, "Failed to run a script of the job definition: %m.\n"), false);

  std::string pending;
  char buf[4096];
  for (;;) {
    ssize_t const n = read(out, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
      hand_line(pending.substr(0, nl), log);
  }
  if (!pending.empty())
    hand_line(pending, log);
  close(out);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      ACE_ERROR_RETURN((LM_ERROR, "Failed to wait for a script of the job definition: %m.\n"), false);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  if (WIFEXITED(status))
    ACE_DEBUG((LM_INFO, "A script of the job definition exited with status %d.\n", WEXITSTATUS(status)));
  else
    ACE_DEBUG((LM_INFO, "A script of the job definition ended by signal %d.\n",
               WIFSIGNALED(status) ? WTERMSIG(status) : 0));
  return false;
}
