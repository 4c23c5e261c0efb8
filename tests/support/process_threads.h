#ifndef TESTS_SUPPORT_PROCESS_THREADS_H
#define TESTS_SUPPORT_PROCESS_THREADS_H

// What the threads of a child process are doing, as /proc shows it, so a
// test can act at the moment a thread is blocked in a given call (a write
// to a full pipe, say) or once a signal has been taken, instead of after a
// sleep. Every wait is bounded.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// A system call a thread is blocked in: its number and first arguments.
struct Blocked_Call {
  long number = -1;
  std::vector<unsigned long> args;
};

// The call thread `tid` of `pid` is blocked in; false while it runs, or
// once it is gone.
bool blocked_call(pid_t pid, pid_t tid, Blocked_Call& call);

// Waits (about 60 s at most) until some thread of `pid` is blocked in a
// call that `wanted` accepts; that thread's id, or 0.
pid_t wait_for_blocked_call(pid_t pid, const std::function<bool(const Blocked_Call&)>& wanted);

// Waits (about 60 s at most) until `pid` has taken `signal` (it is no
// longer pending on the process, as it stays while every thread blocks it)
// and its main thread is back in `number` (where it waits for the next
// one); false when it never was.
bool wait_for_signal_taken(pid_t pid, int signal, long number);

}  // namespace test_support

#endif
