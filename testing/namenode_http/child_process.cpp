/*
 * Runs a child program with pipes on its stdin and stdout and its stderr sent to a file, for tests
 * that talk to it line by line. The constructor spawns it; read_line reads its replies against a
 * deadline; close_input sends it end of input; stop ends it with SIGTERM, falls back to SIGKILL
 * after the timeout and reaps it. A pid_ of -1 means there is no child to wait for.
 */
#include "testing/namenode_http/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fakehdfs {

namespace {

int64_t ms_until(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                               std::chrono::steady_clock::now())
      .count();
}

}  // namespace

Child_Process::Child_Process(const std::vector<std::string>& argv,
                             const std::string& stderr_file) {
  // args is a copy because posix_spawn's argv needs writable char pointers.
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(&a[0]);
  cargv.push_back(nullptr);
  int out[2], in[2];
  // O_CLOEXEC keeps the pipe ends out of the child, except where dup2 places them on 0 and 1,
  // which clears the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("Child_Process: pipe failed");
  if (::pipe2(in, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("Child_Process: pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  int rc = ::posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The parent's copies of the child's ends are closed above. That lets read_line see end of file
  // when the child exits and the child see end of input after close_input.
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  if (rc != 0) {
    pid_ = -1;
    close_input();
    ::close(stdout_fd_);
    stdout_fd_ = -1;
    throw std::runtime_error("Child_Process: cannot start " + argv[0] + ": " +
                             std::strerror(rc));
  }
}

Child_Process::~Child_Process() {
  stop();
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
}

bool Child_Process::read_line(std::string& line, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  line.clear();
  if (stdout_fd_ < 0) return false;
  for (;;) {
    int64_t left = ms_until(deadline);
    if (left <= 0) return false;
    pollfd p{stdout_fd_, POLLIN, 0};
    // Waits no longer than the time left before the deadline. A timeout, end of file or error
    // returns false, and any partial line stays in line.
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char c;
    // Reads one byte at a time, so nothing past the newline is read ahead.
    ssize_t n = ::read(stdout_fd_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
}

void Child_Process::close_input() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
}

int Child_Process::wait_exit(int timeout_ms) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // Example: exit(3) gives 3, and death by SIGKILL (9) gives 137. -1 means a timeout or a
      // waitpid error.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (r < 0 && errno != EINTR) {
      pid_ = -1;
      return -1;
    }
    if (ms_until(deadline) <= 0) return -1;
    // Polls with WNOHANG every 10 ms until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Child_Process::stop(int timeout_ms) {
  close_input();
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Only a child still running after the timeout is killed and then reaped with a blocking
  // waitpid.
  if (wait_exit(timeout_ms) < 0 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

}  // namespace fakehdfs
