#ifndef TESTING_NAMENODE_HTTP_CHILD_PROCESS_H
#define TESTING_NAMENODE_HTTP_CHILD_PROCESS_H

// A peer process for tests: started with a pipe on its standard input (a
// peer that watches it exits when the pipe closes, even if the test dies)
// and one on its standard output (for the line where it reports itself),
// its standard error going to a file. Stopped by its pid: the input is
// closed, then SIGTERM, then SIGKILL after a bounded wait.

#include <sys/types.h>

#include <string>
#include <vector>

namespace fakehdfs {

class Child_Process {
public:
  // Starts `argv[0]` (a full path). Throws std::runtime_error on failure.
  Child_Process(const std::vector<std::string>& argv, const std::string& stderr_file);
  ~Child_Process();
  Child_Process(const Child_Process&) = delete;
  Child_Process& operator=(const Child_Process&) = delete;

  // The next line of its standard output; false at its end or after the time limit.
  bool read_line(std::string& line, int timeout_ms);
  // Closes its standard input; a peer watching it will exit.
  void close_input();
  // Waits up to `timeout_ms` for it to exit; its exit status, or -1 if it did not.
  int wait_exit(int timeout_ms);
  // close_input, SIGTERM, and SIGKILL if it is still there after `timeout_ms`.
  void stop(int timeout_ms = 10000);
  pid_t pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
};

}  // namespace fakehdfs

#endif
