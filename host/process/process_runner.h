#ifndef HOST_PROCESS_PROCESS_RUNNER_H
#define HOST_PROCESS_PROCESS_RUNNER_H

// Runs one child program to its end: the one way the host and the module
// start `starter`, `beeline`, `hbase` or `kinit`. The child gets exactly the
// argv and environment of its Process_Options, its standard input from the
// options' text, the options' passed text (if any) on a pipe as descriptor
// 3, and nothing else of the caller: every other descriptor above 2 is
// closed in it, so children started in parallel never hold each other's
// pipes. It runs in a process group of its own, so ending it on a time limit
// also ends what it started (a JVM and its helpers).

#include "host/process/process_options.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

// Receives the child's output as it arrives, from the calling thread.
class Process_Output_Sink {
public:
  virtual ~Process_Output_Sink() = default;
  virtual void stdout_bytes(const char* data, std::size_t length) = 0;
  virtual void stderr_bytes(const char* data, std::size_t length) = 0;
  // Each stream's end, once, after its last bytes.
  virtual void stdout_closed() {}
  virtual void stderr_closed() {}
};

struct Process_Outcome {
  bool started = false;
  bool timed_out = false;
  // Ended because the options' stop_when answered true.
  bool stopped = false;
  // The waitpid status; -1 when the child was not started or not reaped.
  int wait_status = -1;

  // The exit status of a child that exited; -1 when it did not start, was
  // ended by a signal, by the time limit or by a stop.
  int exit_status() const;
  // "exit status N", "killed by signal N (name)", "not started", ...
  std::string describe() const;
};

// Starts the child and feeds `sink` until both output streams close, then
// reaps it. With a time limit, the child's group gets SIGTERM when it
// expires and SIGKILL `kill_grace_seconds` later; so it does once the
// options' stop_when answers true. A child that cannot start
// (empty or relative argv[0], an argument holding NUL, a failed spawn) is
// logged here and reported as not started.
Process_Outcome run_process(const Process_Options& options, Process_Output_Sink& sink,
                            unsigned kill_grace_seconds = 5);

// The lower step, for a child that talks with its caller over descriptors
// the caller keeps (a servant's socket): the descriptors the child gets as
// its standard input, output and error (one may be given twice), and
// optionally one it gets as descriptor 3; every other descriptor is closed
// in it.
struct Child_Stdio {
  int in = -1;
  int out = -1;
  int err = -1;
  // Above 3, or -1 for none.
  int passed = -1;
};

// Starts the child of `options` (its argv, environment and working
// directory; its stdin text, passed text and time limit are the caller's to
// apply) on
// `stdio`, in a process group of its own, as run_process does, and returns
// at once: the child's pid, or -1 when it cannot start (logged here).
pid_t spawn_process(const Process_Options& options, const Child_Stdio& stdio);

// Waits for a child of spawn_process to end and tells how it did.
Process_Outcome wait_process(pid_t pid);

#endif
