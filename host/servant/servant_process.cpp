/*
 * Servant_Process::start creates a socketpair and a pipe, both close-on-exec, and hands their
 * child ends to spawn_process as standard input and as standard output and error. It then closes
 * those ends here and makes its own ends non-blocking for the poll loop of its caller. wait reaps
 * the child and forgets its pid; the destructor closes what is open and reaps a child not yet
 * waited for. host_program_path resolves a bare program name against the directory of the loaded
 * object holding this code.
 */
#include "host/servant/servant_process.h"

#include <ace/Log_Msg.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sets the descriptor to -1 after closing, so a second call does nothing.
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

bool Servant_Process::start(const Process_Options& options)
{
  const std::string program = options.argv().empty() ? std::string() : options.argv()[0];
  int sv[2];
  // Close-on-exec keeps other children started meanwhile from inheriting these ends.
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
  pid_ = spawn_process(options, Child_Stdio{child_channel, child_log, child_log});
  // Only the child holds its ends once these close, so its exit closes them and the caller sees
  // end of file.
  close_fd(child_channel);
  close_fd(child_log);
  if (pid_ < 0) {
    close_channel();
    close_log();
    return false;
  }
  // On this failure the child is running and pid and descriptors stay set; the destructor closes
  // them and waits for the child.
  if (!set_nonblocking(channel_) || !set_nonblocking(log_))
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: failed to make servant descriptors non-blocking: %m.\n"), false);
  return true;
}

Process_Outcome Servant_Process::wait()
{
  Process_Outcome const outcome = wait_process(pid_);
  // Cleared so the destructor does not wait a second time.
  pid_ = -1;
  return outcome;
}

namespace {

// The directory of the host library, with its trailing '/'; empty when it
// cannot be told. Found once: dladdr walks the symbol tables of every
// loaded library, and a servant's configuration asks for each record.
const std::string& host_library_dir()
{
  // A function-local static, so the lambda runs once even under concurrent first calls.
  static const std::string dir = [] {
    Dl_info info;
    // dladdr on the address of host_program_path finds the shared object that contains this code.
    if (::dladdr(reinterpret_cast<void*>(&host_program_path), &info) == 0 || info.dli_fname == nullptr)
      return std::string();
    std::string path(info.dli_fname);
    std::string::size_type const slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }();
  return dir;
}

}  // namespace

std::string host_program_path(const std::string& program)
{
  if (program.find('/') != std::string::npos)
    return program;
  const std::string& dir = host_library_dir();
  return dir.empty() ? program : dir + program;
}
