// bin/hbase of the stand-in: hands its arguments, environment, working
// directory and standard streams to the resident peer (hbase_peer.py
// --serve) on $HBASE_HOME/peer.sock and exits with the status the peer
// reports, so a run costs a connect and a fork instead of a Python start.
// With no resident peer listening it runs the script itself. The request's
// layout is described beside serve() in hbase_peer.py.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string installation_home(const char* argv0)
{
  const char* env = std::getenv("HBASE_HOME");
  if (env && *env)
    return env;
  std::string path = argv0;
  std::vector<char> cwd(4096);
  if (path[0] != '/' && ::getcwd(cwd.data(), cwd.size()))
    path = std::string(cwd.data()) + "/" + path;
  for (int up = 0; up < 2; ++up) {
    std::string::size_type const slash = path.rfind('/');
    path = slash == std::string::npos ? "." : path.substr(0, slash);
  }
  return path.empty() ? "/" : path;
}

[[noreturn]] void run_script(const std::string& home, int argc, char** argv)
{
  ::setenv("HBASE_HOME", home.c_str(), 0);
  std::vector<char*> args = {const_cast<char*>("python3"), const_cast<char*>(HBASE_PEER_SCRIPT)};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  ::execv("/usr/bin/python3", args.data());
  std::fprintf(stderr, "hbase: cannot run the stand-in: %s\n", std::strerror(errno));
  std::exit(127);
}

void add_text(std::string& request, const std::string& text)
{
  request += text;
  request += '\0';
}

std::string request_of(const std::string& home, int argc, char** argv)
{
  std::string request(sizeof(std::uint32_t), '\0');
  add_text(request, home);
  add_text(request, std::to_string(argc));
  for (int i = 0; i < argc; ++i)
    add_text(request, argv[i]);
  std::size_t envc = 0;
  while (environ[envc])
    ++envc;
  add_text(request, std::to_string(envc));
  for (std::size_t i = 0; i < envc; ++i)
    add_text(request, environ[i]);
  std::uint32_t const size = static_cast<std::uint32_t>(request.size() - sizeof(std::uint32_t));
  std::memcpy(&request[0], &size, sizeof size);
  return request;
}

// Sends the request with descriptors 0, 1 and 2 (a closed one as /dev/null);
// the peer reads and writes them directly, so a run's streams behave as the
// script's own would.
bool send_request(int sock, const std::string& request)
{
  int fds[3];
  for (int i = 0; i < 3; ++i)
    fds[i] = ::fcntl(i, F_GETFD) == -1 ? ::open("/dev/null", O_RDWR) : i;
  iovec iov{const_cast<char*>(request.data()), request.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
  cmsg->cmsg_level = SOL_SOCKET;
  cmsg->cmsg_type = SCM_RIGHTS;
  cmsg->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(cmsg), fds, sizeof fds);
  ssize_t sent = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
  while (sent >= 0 && static_cast<std::size_t>(sent) < request.size()) {
    ssize_t const more = ::send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    sent = more < 0 ? more : sent + more;
  }
  return sent >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string const home = installation_home(argv[0]);
  std::string const path = home + "/peer.sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  int const sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0 || path.size() >= sizeof addr.sun_path)
    run_script(home, argc, argv);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    run_script(home, argc, argv);
  if (!send_request(sock, request_of(home, argc, argv))) {
    std::fprintf(stderr, "hbase: cannot reach the stand-in: %s\n", std::strerror(errno));
    return 1;
  }
  std::int32_t status = 0;
  std::size_t got = 0;
  while (got < sizeof status) {
    ssize_t const n = ::read(sock, reinterpret_cast<char*>(&status) + got, sizeof status - got);
    if (n == 0 || (n < 0 && errno != EINTR)) {
      std::fprintf(stderr, "hbase: the stand-in ended without an exit status\n");
      return 1;
    }
    if (n > 0)
      got += static_cast<std::size_t>(n);
  }
  return status & 0xff;
}
