#ifndef TESTING_PEER_SUPPORT_PEER_PROCESS_H
#define TESTING_PEER_SUPPORT_PEER_PROCESS_H

// A child process that a test fixture starts and stops: a peer server or a
// set-up script. The child dies with the test process (parent-death signal),
// so a crashed test leaves no server behind.

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_peers {

class Peer_Process {
public:
  Peer_Process() = default;
  ~Peer_Process();

  Peer_Process(const Peer_Process&) = delete;
  Peer_Process& operator=(const Peer_Process&) = delete;

  // Starts argv[0] (a path) with its arguments. `env` entries NAME=value are
  // added to this process's environment (replacing the same names). The
  // child's stdout is readable with read_line; its stderr goes to
  // `stderr_file` when given, joins stdout with `merge_stderr`, else goes to
  // this process's stderr.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             const std::string& stderr_file = std::string(), bool merge_stderr = false);

  // One line of the child's stdout (without the newline) within
  // `timeout_ms`; false at end of output or time-out.
  bool read_line(std::string& line, int timeout_ms);

  bool running();
  // SIGTERM, then SIGKILL after `grace_ms`; reaps the child. Returns its
  // wait status (-1 when there was no child).
  int stop(int grace_ms = 3000);
  // Waits up to `timeout_ms` for the child to exit on its own; its exit
  // code, or -1 (killed, or still running: then it is stopped).
  int wait_exit(int timeout_ms);

  pid_t pid() const { return pid_; }

private:
  // Reads what the child has written within `timeout_ms`: the byte count,
  // 0 when nothing came, -1 at the end of its output.
  long drain(int timeout_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string pending_;
  int status_ = -1;
};

// Runs a command to its end (bounded by `timeout_ms`); its exit code, or -1.
// Its stdout and stderr are collected in `output` when given.
int run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                std::string* output = nullptr, int timeout_ms = 60000);

}  // namespace test_peers

#endif
