#include "host/servant/servant_process.h"

#include <ace/Log_Msg.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

void close_fd(int& fd)
{
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

bool set_nonblocking(int fd)
{
  int const flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1;
}

std::vector<char*> c_array(const std::vector<std::string>& v)
{
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (const auto& s : v)
    out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Makes the spawned child see the socket on 0 and the log pipe on 1 and 2,
// and nothing else.
class Spawn_Actions {
public:
  Spawn_Actions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~Spawn_Actions()
  {
    if (ok_)
      ::posix_spawn_file_actions_destroy(&actions_);
  }
  Spawn_Actions(const Spawn_Actions&) = delete;
  Spawn_Actions& operator=(const Spawn_Actions&) = delete;

  bool wire(int channel, int log)
  {
    return ok_ && ::posix_spawn_file_actions_adddup2(&actions_, channel, 0) == 0 &&
           ::posix_spawn_file_actions_adddup2(&actions_, log, 1) == 0 &&
           ::posix_spawn_file_actions_adddup2(&actions_, log, 2) == 0 &&
           ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

// The child starts with default signal dispositions and an empty mask,
// whatever the calling thread has blocked or ignored.
class Spawn_Attributes {
public:
  Spawn_Attributes()
  {
    ok_ = ::posix_spawnattr_init(&attr_) == 0;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ok_ = ok_ && ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
          ::posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
          ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
  ~Spawn_Attributes() { ::posix_spawnattr_destroy(&attr_); }
  Spawn_Attributes(const Spawn_Attributes&) = delete;
  Spawn_Attributes& operator=(const Spawn_Attributes&) = delete;

  bool ok() const { return ok_; }
  const posix_spawnattr_t* get() const { return &attr_; }

private:
  posix_spawnattr_t attr_;
  bool ok_ = false;
};

}  // namespace

Servant_Process::~Servant_Process()
{
  close_channel();
  close_log();
  if (pid_ > 0)
    wait();
}

void Servant_Process::close_channel() { close_fd(channel_); }
void Servant_Process::close_log() { close_fd(log_); }

bool Servant_Process::start(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& env)
{
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: socketpair for servant '%s' failed: %m.\n", program.c_str()), false);
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    ::close(sv[0]);
    ::close(sv[1]);
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: pipe for servant '%s' failed: %m.\n", program.c_str()), false);
  }
  channel_ = sv[0];
  log_ = pipefd[0];
  int child_channel = sv[1];
  int child_log = pipefd[1];

  Spawn_Actions actions;
  Spawn_Attributes attributes;
  std::vector<char*> argv = c_array(args);
  std::vector<char*> envp = c_array(env);
  int rc = EINVAL;
  if (actions.wire(child_channel, child_log) && attributes.ok())
    rc = ::posix_spawn(&pid_, program.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
  close_fd(child_channel);
  close_fd(child_log);
  if (rc != 0) {
    pid_ = -1;
    close_channel();
    close_log();
    errno = rc;
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: failed to start servant program '%s': %m.\n", program.c_str()), false);
  }
  if (!set_nonblocking(channel_) || !set_nonblocking(log_))
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: failed to make servant descriptors non-blocking: %m.\n"), false);
  return true;
}

int Servant_Process::wait()
{
  if (pid_ <= 0)
    return -1;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r == -1 && errno == EINTR);
  pid_ = -1;
  return r == -1 ? -1 : status;
}

std::string Servant_Process::describe(int status)
{
  if (status == -1)
    return "with an unknown status";
  if (WIFEXITED(status))
    return "with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")";
  return "with wait status " + std::to_string(status);
}

std::string host_program_path(const std::string& program)
{
  if (program.find('/') != std::string::npos)
    return program;
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&host_program_path), &info) == 0 || info.dli_fname == nullptr)
    return program;
  std::string dir(info.dli_fname);
  std::string::size_type const slash = dir.rfind('/');
  if (slash == std::string::npos)
    return program;
  dir.resize(slash + 1);
  return dir + program;
}
