#ifndef HOST_SERVANT_SERVANT_PROCESS_H
#define HOST_SERVANT_SERVANT_PROCESS_H

// One servant process and the two descriptors its caller keeps: the
// caller's end of a socketpair, whose other end is the child's standard
// input, and the read end of a pipe that is the child's standard output and
// error. The child is started by the host's process runner
// (host/process/process_runner.h) and so holds nothing else of the caller:
// servants started in parallel never hold each other's ends (a servant that
// dies is seen at once as the end of its socket).

#include <sys/types.h>

#include <string>

#include "host/process/process_options.h"
#include "host/process/process_runner.h"

class Servant_Process {
public:
  Servant_Process() = default;
  // Closes what is still open; a child not yet waited for is waited for.
  ~Servant_Process();

  Servant_Process(const Servant_Process&) = delete;
  Servant_Process& operator=(const Servant_Process&) = delete;

  // Runs the program of `options` (its argv and exactly its environment).
  // False, logged, when it cannot start.
  bool start(const Process_Options& options);

  pid_t pid() const { return pid_; }
  // Non-blocking descriptors of the caller; -1 once closed.
  int channel() const { return channel_; }
  int log() const { return log_; }
  void close_channel();
  void close_log();

  // Waits for the child to end and tells how it did (not started when it
  // was already waited for).
  Process_Outcome wait();

private:
  pid_t pid_ = -1;
  int channel_ = -1;
  int log_ = -1;
};

// Where the host's programs are: the directory of the host library itself
// (the programs are installed beside it). `program` with a '/' is a path
// and is returned as it is.
std::string host_program_path(const std::string& program);

#endif
