#include "host/process/process_runner.h"

#include <ace/Log_Msg.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1)
  {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_ = -1;
};

// A pipe already holding `text` and closed for writing; its read end, above
// 3 so that handing it over as descriptor 3 moves it, goes to `child`.
// False when the pipe cannot take the whole text at once.
bool open_passed_text(const secure_string& text, Fd& child)
{
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0)
    return false;
  Fd read_end(p[0]), write_end(p[1]);
  child.reset(::fcntl(read_end.get(), F_DUPFD_CLOEXEC, 4));
  if (child.get() < 0 || ::fcntl(write_end.get(), F_SETFL, O_NONBLOCK) != 0)
    return false;
  ssize_t const n = ::write(write_end.get(), text.data(), text.size());
  if (n >= 0 && static_cast<std::size_t>(n) == text.size())
    return true;
  if (n >= 0 || errno == EAGAIN)
    errno = EMSGSIZE;
  return false;
}

// The three streams of a child: its stdin is a socket, so that writing to
// a child that stopped reading fails with EPIPE instead of raising SIGPIPE
// in this process; stdout and stderr are pipes. With a passed text, the
// pipe that holds it.
struct Child_Streams {
  Fd in_parent, in_child, out_parent, out_child, err_parent, err_child, passed_child;

  bool open(const secure_string* passed)
  {
    if (passed != nullptr && !open_passed_text(*passed, passed_child))
      return false;
    int sv[2], out[2], err[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
      return false;
    in_parent.reset(sv[0]);
    in_child.reset(sv[1]);
    if (::pipe2(out, O_CLOEXEC) != 0)
      return false;
    out_parent.reset(out[0]);
    out_child.reset(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0)
      return false;
    err_parent.reset(err[0]);
    err_child.reset(err[1]);
    return ::shutdown(in_child.get(), SHUT_WR) == 0 && ::shutdown(in_parent.get(), SHUT_RD) == 0;
  }
};

class Spawn_Setup {
public:
  Spawn_Setup()
  {
    ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    ok_ = ::posix_spawnattr_init(&attr_) == 0 && ok_;
  }
  ~Spawn_Setup()
  {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  Spawn_Setup(const Spawn_Setup&) = delete;
  Spawn_Setup& operator=(const Spawn_Setup&) = delete;

  // The child sees its three streams (and a passed descriptor) and nothing
  // else, starts with default signal handling and an empty mask whatever
  // this thread has, and leads a process group of its own.
  bool wire(const Child_Stdio& s, const std::string& dir)
  {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    return ok_ && ::posix_spawn_file_actions_adddup2(&actions_, s.in, 0) == 0 &&
           ::posix_spawn_file_actions_adddup2(&actions_, s.out, 1) == 0 &&
           ::posix_spawn_file_actions_adddup2(&actions_, s.err, 2) == 0 &&
           (s.passed < 0 || ::posix_spawn_file_actions_adddup2(&actions_, s.passed, 3) == 0) &&
           ::posix_spawn_file_actions_addclosefrom_np(&actions_, s.passed < 0 ? 3 : 4) == 0 &&
           (dir.empty() || ::posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str()) == 0) &&
           ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
           ::posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
           ::posix_spawnattr_setpgroup(&attr_, 0) == 0 &&
           ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                  POSIX_SPAWN_SETPGROUP) == 0;
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  bool ok_ = false;
};

std::vector<char*> c_array(const std::vector<std::string>& v)
{
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (const auto& s : v)
    out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

bool runnable(const Process_Options& options)
{
  const auto& argv = options.argv();
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    ACE_ERROR((LM_ERROR, "%N:%l: refusing to run '%s': the program must be an absolute path.\n",
               argv.empty() ? "" : argv[0].c_str()));
    return false;
  }
  // Asked before spawning, so that a missing program is refused alike
  // wherever the spawn cannot report a failed exec (an emulated target).
  if (::access(argv[0].c_str(), X_OK) != 0) {
    ACE_ERROR((LM_ERROR, "%N:%l: failed to start '%s': %m.\n", argv[0].c_str()));
    return false;
  }
  if (std::any_of(argv.begin(), argv.end(), has_nul)) {
    ACE_ERROR((LM_ERROR, "%N:%l: refusing to run '%s': an argument holds a NUL byte.\n",
               argv[0].c_str()));
    return false;
  }
  return true;
}

pid_t spawn(const Process_Options& options, Child_Streams& streams)
{
  if (!streams.open(options.passed_text())) {
    ACE_ERROR((LM_ERROR, "%N:%l: cannot prepare to run '%s': %m.\n", options.argv()[0].c_str()));
    return -1;
  }
  pid_t const pid = spawn_process(options, Child_Stdio{streams.in_child.get(), streams.out_child.get(),
                                                       streams.err_child.get(), streams.passed_child.get()});
  streams.in_child.reset();
  streams.out_child.reset();
  streams.err_child.reset();
  streams.passed_child.reset();
  return pid;
}

// Why a wait ended: what it waited for happened, its deadline passed, its
// stop request came, or a system call failed (errno says which). Telling
// the caller, rather than letting it read the clock again, keeps a wait
// that gave up on time from being taken for a lost child.
enum class Wait_End { done, expired, stopped, failed };

// What ends a wait early besides its own event: a deadline, a stop request;
// either may be absent.
struct Wait_Bounds {
  const Clock::time_point* deadline = nullptr;
  const std::function<bool()>* stop = nullptr;

  bool unbounded() const { return deadline == nullptr && stop == nullptr; }

  // True, with the reason, when the wait must end now.
  bool reached(Wait_End& why) const
  {
    if (stop != nullptr && (*stop)()) {
      why = Wait_End::stopped;
      return true;
    }
    if (deadline != nullptr && Clock::now() >= *deadline) {
      why = Wait_End::expired;
      return true;
    }
    return false;
  }

  // The longest a single sleep may last before the bounds are looked at
  // again: -1 for no limit.
  long long next_look_ms() const
  {
    long long ms = -1;
    if (deadline != nullptr) {
      // Rounded up, so that a sleep does not end before the deadline.
      auto const left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      ms = std::max<long long>(0, std::min<long long>(left.count(), 1000));
    }
    if (stop != nullptr)
      ms = ms < 0 ? Process_Options::STOP_POLL_MS : std::min<long long>(ms, Process_Options::STOP_POLL_MS);
    return ms;
  }
};

// Pumps stdin text in and output out until both output streams close
// (done) or a bound is reached.
class Pump {
public:
  Pump(Child_Streams& s, const std::string& input, Process_Output_Sink& sink)
      : s_(s), input_(input), sink_(sink)
  {
    ::fcntl(s_.in_parent.get(), F_SETFL, O_NONBLOCK);
    if (input_.empty())
      s_.in_parent.reset();
  }

  Wait_End run(const Wait_Bounds& bounds)
  {
    while (s_.out_parent.get() >= 0 || s_.err_parent.get() >= 0) {
      Wait_End why = Wait_End::done;
      if (bounds.reached(why))
        return why;
      int const timeout = static_cast<int>(bounds.next_look_ms());
      pollfd fds[3] = {{s_.in_parent.get(), POLLOUT, 0},
                       {s_.out_parent.get(), POLLIN, 0},
                       {s_.err_parent.get(), POLLIN, 0}};
      int const n = ::poll(fds, 3, timeout);
      if (n < 0 && errno != EINTR)
        return Wait_End::failed;
      if (n <= 0)
        continue;
      if (fds[0].revents != 0)
        write_input();
      if (fds[1].revents != 0)
        read_stream(s_.out_parent, true);
      if (fds[2].revents != 0)
        read_stream(s_.err_parent, false);
    }
    return Wait_End::done;
  }

private:
  void write_input()
  {
    ssize_t const n = ::send(s_.in_parent.get(), input_.data() + written_, input_.size() - written_,
                             MSG_NOSIGNAL);
    if (n > 0)
      written_ += static_cast<std::size_t>(n);
    // A child that stops reading early simply does not get the rest.
    if ((n < 0 && errno != EAGAIN && errno != EINTR) || written_ == input_.size())
      s_.in_parent.reset();
  }

  void read_stream(Fd& fd, bool is_stdout)
  {
    char buf[16384];
    ssize_t const n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      if (is_stdout)
        sink_.stdout_bytes(buf, static_cast<std::size_t>(n));
      else
        sink_.stderr_bytes(buf, static_cast<std::size_t>(n));
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      return;
    fd.reset();
    if (is_stdout)
      sink_.stdout_closed();
    else
      sink_.stderr_closed();
  }

  Child_Streams& s_;
  const std::string& input_;
  Process_Output_Sink& sink_;
  std::size_t written_ = 0;
};

// Waits for the child to end; no longer than its bounds allow.
Wait_End reap(pid_t pid, int& status, const Wait_Bounds& bounds)
{
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(100))) {
    pid_t const r = ::waitpid(pid, &status, bounds.unbounded() ? 0 : WNOHANG);
    if (r == pid)
      return Wait_End::done;
    if (r == -1 && errno != EINTR)
      return Wait_End::failed;
    if (r == 0) {
      Wait_End why = Wait_End::done;
      if (bounds.reached(why))
        return why;
      std::this_thread::sleep_for(pause);
    }
  }
}

// Ends the child's group: SIGTERM, then SIGKILL when it has not gone within
// the grace period.
void end_group(pid_t pid, unsigned grace_seconds, int& status)
{
  ::kill(-pid, SIGTERM);
  Clock::time_point const grace = Clock::now() + std::chrono::seconds(grace_seconds);
  if (reap(pid, status, Wait_Bounds{&grace, nullptr}) == Wait_End::done)
    return;
  ::kill(-pid, SIGKILL);
  reap(pid, status, Wait_Bounds());
}

}  // namespace

int Process_Outcome::exit_status() const
{
  if (!started || timed_out || stopped || wait_status == -1 || !WIFEXITED(wait_status))
    return -1;
  return WEXITSTATUS(wait_status);
}

std::string Process_Outcome::describe() const
{
  if (!started)
    return "not started";
  if (timed_out)
    return "ended on its time limit";
  if (stopped)
    return "ended on a stop request";
  if (wait_status == -1)
    return "with an unknown status";
  if (WIFEXITED(wait_status))
    return "exit status " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status))
    return "killed by signal " + std::to_string(WTERMSIG(wait_status)) + " (" +
           ::strsignal(WTERMSIG(wait_status)) + ")";
  return "wait status " + std::to_string(wait_status);
}

pid_t spawn_process(const Process_Options& options, const Child_Stdio& stdio)
{
  if (!runnable(options))
    return -1;
  Spawn_Setup setup;
  if (!setup.wire(stdio, options.working_directory())) {
    ACE_ERROR((LM_ERROR, "%N:%l: cannot prepare to run '%s': %m.\n", options.argv()[0].c_str()));
    return -1;
  }
  std::vector<char*> argv = c_array(options.argv());
  std::vector<std::string> const env_entries = options.env();
  std::vector<char*> envp = c_array(env_entries);
  pid_t pid = -1;
  int const rc = ::posix_spawn(&pid, options.argv()[0].c_str(), setup.actions(), setup.attr(),
                               argv.data(), envp.data());
  if (rc != 0) {
    errno = rc;
    ACE_ERROR((LM_ERROR, "%N:%l: failed to start '%s': %m.\n", options.argv()[0].c_str()));
    return -1;
  }
  return pid;
}

Process_Outcome wait_process(pid_t pid)
{
  Process_Outcome outcome;
  outcome.started = pid > 0;
  if (outcome.started && reap(pid, outcome.wait_status, Wait_Bounds()) != Wait_End::done)
    outcome.wait_status = -1;
  return outcome;
}

Process_Outcome run_process(const Process_Options& options, Process_Output_Sink& sink,
                            unsigned kill_grace_seconds)
{
  Process_Outcome outcome;
  Child_Streams streams;
  pid_t const pid = spawn(options, streams);
  if (pid < 0)
    return outcome;
  outcome.started = true;

  Clock::time_point const deadline = Clock::now() + std::chrono::seconds(options.time_limit());
  Wait_Bounds bounds;
  if (options.time_limit() != 0)
    bounds.deadline = &deadline;
  if (options.stop_when())
    bounds.stop = &options.stop_when();
  Pump pump(streams, options.stdin_text(), sink);
  Wait_End end = pump.run(bounds);
  if (end == Wait_End::done)
    end = reap(pid, outcome.wait_status, bounds);
  if (end == Wait_End::done)
    return outcome;

  if (end == Wait_End::expired) {
    outcome.timed_out = true;
    ACE_ERROR((LM_ERROR, "%N:%l: '%s' did not end within %u second(s); ending it.\n",
               options.argv()[0].c_str(), options.time_limit()));
  } else if (end == Wait_End::stopped) {
    // The caller asked for it, and reports it as it sees fit.
    outcome.stopped = true;
  } else {
    ACE_ERROR((LM_ERROR, "%N:%l: lost track of '%s' (%m); ending it.\n", options.argv()[0].c_str()));
  }
  end_group(pid, kill_grace_seconds, outcome.wait_status);
  return outcome;
}
