/*
 * Runs a child program with fork and execve, with its stdout on a pipe. drain() collects the
 * pipe's text in pending_, and read_line() splits it into lines. running() reaps the child without
 * blocking and keeps its wait status in status_. stop() escalates from SIGTERM to SIGKILL and
 * reaps the child, and wait_exit() drains output while it waits. run_command chains start,
 * wait_exit and read_line to capture a whole command's output.
 */
#include "testing/peer_support/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace test_peers {

namespace {

// Drops each inherited entry whose name an override sets, then appends all overrides. With
// PATH=/bin and HOME=/h inherited and PATH=/x given, the result is HOME=/h, PATH=/x. Matching on
// "name=" keeps PATHX from being taken for PATH.
std::vector<std::string> merged_environment(const std::vector<std::string>& overrides)
{
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& o : overrides)
      if (o.compare(0, name.size() + 1, name + "=") == 0)
        replaced = true;
    if (!replaced)
      env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The pointers point into the strings of v, so v must outlive them and stay unchanged. The list
// ends with the null entry that execve needs.
std::vector<char*> pointers(std::vector<std::string>& v)
{
  std::vector<char*> p;
  for (auto& s : v)
    p.push_back(&s[0]);
  p.push_back(nullptr);
  return p;
}

long long now_ms()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Peer_Process::~Peer_Process()
{
  stop();
}

bool Peer_Process::start(const std::vector<std::string>& argv_in, const std::vector<std::string>& env_in,
                         const std::string& stderr_file, bool merge_stderr)
{
  if (pid_ > 0 || argv_in.empty())
    return false;
  // The copies and pointer arrays are made before fork, so the child allocates nothing before
  // exec.
  std::vector<std::string> argv = argv_in;
  std::vector<std::string> env = merged_environment(env_in);
  std::vector<char*> argv_p = pointers(argv);
  std::vector<char*> env_p = pointers(env);

  int out[2];
  // Close-on-exec keeps the pipe ends out of the program; dup2 creates the child's stdout and
  // stderr descriptors without that flag.
  if (::pipe2(out, O_CLOEXEC) != 0)
    return false;
  int err_fd = -1;
  if (!stderr_file.empty()) {
    err_fd = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (err_fd < 0) {
      ::close(out[0]);
      ::close(out[1]);
      return false;
    }
  }
  pid_t const parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    if (err_fd >= 0)
      ::close(err_fd);
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would come, so the child quits
    // with 127.
    if (::getppid() != parent)
      ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    if (err_fd >= 0)
      ::dup2(err_fd, STDERR_FILENO);
    else if (merge_stderr)
      ::dup2(out[1], STDERR_FILENO);
    // The child gets /dev/null as its stdin, so it never waits on this process's input.
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0)
      ::dup2(devnull, STDIN_FILENO);
    ::execve(argv_p[0], argv_p.data(), env_p.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent keeps only the read end, so the pipe reports end of output once the child and
  // anything that inherited its stdout have closed it.
  if (err_fd >= 0)
    ::close(err_fd);
  pid_ = pid;
  out_fd_ = out[0];
  pending_.clear();
  status_ = -1;
  return true;
}

long Peer_Process::drain(int timeout_ms)
{
  if (out_fd_ < 0)
    return -1;
  pollfd p = {out_fd_, POLLIN, 0};
  int r = ::poll(&p, 1, timeout_ms);
  // A time-out, a poll error and an interrupted read all count as nothing read. End of file or a
  // read error closes the pipe and returns -1.
  if (r <= 0)
    return 0;
  char buf[4096];
  ssize_t n = ::read(out_fd_, buf, sizeof buf);
  if (n < 0 && errno == EINTR)
    return 0;
  if (n <= 0) {
    ::close(out_fd_);
    out_fd_ = -1;
    return -1;
  }
  pending_.append(buf, static_cast<std::size_t>(n));
  return n;
}

bool Peer_Process::read_line(std::string& line, int timeout_ms)
{
  long long const deadline = now_ms() + timeout_ms;
  for (;;) {
    std::size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return true;
    }
    long long const left = deadline - now_ms();
    // A timeout of 0 only hands out lines already buffered, plus a last unterminated line once the
    // output has ended.
    if (out_fd_ >= 0 && left > 0) {
      drain(static_cast<int>(left));
      continue;
    }
    // A last line without its newline still counts once the output ends.
    if (out_fd_ < 0 && !pending_.empty()) {
      line.swap(pending_);
      pending_.clear();
      return true;
    }
    return false;
  }
}

bool Peer_Process::running()
{
  if (pid_ <= 0)
    return false;
  int status = 0;
  // WNOHANG makes waitpid return at once. When the child has exited, its status is saved and pid_
  // cleared, so later calls return false without waiting again.
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    status_ = status;
    pid_ = -1;
    return false;
  }
  return true;
}

int Peer_Process::wait_exit(int timeout_ms)
{
  long long const deadline = now_ms() + timeout_ms;
  // Reading while waiting keeps a chatty child from blocking on a full pipe.
  while (running() && now_ms() < deadline)
    if (drain(10) < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // If the child is still running at the deadline, stop(0) sends SIGTERM, then SIGKILL right away,
  // and reaps it.
  if (pid_ > 0) {
    stop(0);
    return -1;
  }
  // Gathers what is still in the pipe without waiting, so read_line can return it after the exit.
  while (drain(0) > 0) {
  }
  // A child ended by a signal has no exit code and gives -1.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int Peer_Process::stop(int grace_ms)
{
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    long long const deadline = now_ms() + grace_ms;
    while (running() && now_ms() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // SIGKILL cannot be caught, so a blocking waitpid, retried on EINTR, always ends.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = status;
      pid_ = -1;
    }
  }
  if (out_fd_ >= 0) {
    ::close(out_fd_);
    out_fd_ = -1;
  }
  // Returns the wait status, not the exit code. It is -1 when no child was ever started, and a
  // repeated call returns the saved status.
  return status_;
}

int run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* output,
                int timeout_ms)
{
  Peer_Process p;
  // stderr joins stdout here, so output holds both in the order the pipe received them.
  if (!p.start(argv, env, std::string(), true))
    return -1;
  int code = p.wait_exit(timeout_ms);
  if (output != nullptr) {
    std::string line;
    output->clear();
    // wait_exit already drained the pipe, so a zero timeout is enough. Each line gets a newline,
    // the last one too.
    while (p.read_line(line, 0))
      output->append(line).append("\n");
  }
  return code;
}

}  // namespace test_peers
