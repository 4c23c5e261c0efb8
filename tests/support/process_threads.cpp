/*
 * Reads /proc to see what a child's threads are doing. threads_of lists the task ids and
 * blocked_call parses one thread's syscall file. The two waits poll these every 10 ms for at most
 * ROUNDS rounds, which is 6000 × 10 ms, about 60 s. wait_for_signal_taken first waits until the
 * signal's bit clears from the process-wide pending mask, then uses the rounds left to wait for
 * the main thread to be back in the call.
 */
#include "tests/support/process_threads.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {

namespace {

const int ROUNDS = 6000;

void pause_a_little() { ::usleep(10 * 1000); }

std::vector<pid_t> threads_of(pid_t pid)
{
  std::vector<pid_t> out;
  DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (dir == nullptr)
    return out;
  while (const dirent* e = ::readdir(dir))
    if (std::atoi(e->d_name) > 0)
      out.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
  ::closedir(dir);
  return out;
}

// The process-wide pending signals (ShdPnd), a mask of bit signal-1.
unsigned long long shared_pending(pid_t pid)
{
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 7, "ShdPnd:") == 0)
      return std::strtoull(line.c_str() + 7, nullptr, 16);
  // Returns 0 when the file cannot be read or has no such line, so a vanished process counts as
  // having nothing pending.
  return 0;
}

}  // namespace

bool blocked_call(pid_t pid, pid_t tid, Blocked_Call& call)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall");
  std::string text;
  if (!std::getline(in, text))
    return false;
  // "running", or "-1 SP PC" outside a call, or "NR ARG1 .. ARG6 SP PC".
  std::istringstream fields(text);
  std::string number;
  if (!(fields >> number) || number == "running" || number == "-1")
    return false;
  // The call number is decimal while the arguments are hexadecimal; at most six are kept, so the
  // stack pointer and program counter at the end are dropped.
  call.number = std::strtol(number.c_str(), nullptr, 10);
  call.args.clear();
  for (std::string arg; call.args.size() < 6 && fields >> arg;)
    call.args.push_back(std::strtoul(arg.c_str(), nullptr, 16));
  return true;
}

pid_t wait_for_blocked_call(pid_t pid, const std::function<bool(const Blocked_Call&)>& wanted)
{
  for (int i = 0; i < ROUNDS; ++i, pause_a_little()) {
    // The thread list is read again each round, so threads started during the wait are seen.
    for (pid_t tid : threads_of(pid)) {
      Blocked_Call call;
      if (blocked_call(pid, tid, call) && wanted(call))
        return tid;
    }
  }
  return 0;
}

bool wait_for_signal_taken(pid_t pid, int signal, long number)
{
  // For example, signal 15 gives the bit 1 << 14.
  unsigned long long const bit = 1ull << (signal - 1);
  int i = 0;
  // Both loops share the counter i, so the two phases together stay within one budget of ROUNDS.
  for (; i < ROUNDS && (shared_pending(pid) & bit) != 0; ++i)
    pause_a_little();
  for (; i < ROUNDS; ++i, pause_a_little()) {
    Blocked_Call call;
    // The main thread's id equals the process id, so passing pid twice reads the main thread.
    if (blocked_call(pid, pid, call) && call.number == number)
      return true;
  }
  return false;
}

}  // namespace test_support
