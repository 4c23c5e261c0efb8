/*
 * Finds loopback ports and waits for servers on them. A free port comes from binding port 0 and
 * asking the kernel which port it chose. Readiness is tested by repeated connects.
 */
#include "testing/peer_support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace test_peers {

namespace {

sockaddr_in loopback(unsigned short port)
{
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Binding alone tests the port, and the socket is closed at once.
bool can_bind(int type, unsigned short port)
{
  int fd = ::socket(AF_INET, type, 0);
  if (fd < 0)
    return false;
  sockaddr_in a = loopback(port);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

unsigned short free_loopback_port(bool udp_too)
{
  // The chosen port is released on close, so something else can take it before the caller binds
  // it. With udp_too, up to 50 kernel choices are tried until one is also free for UDP.
  for (int attempt = 0; attempt < 50; ++attempt) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
      return 0;
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    unsigned short port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(fd);
    if (port != 0 && (!udp_too || can_bind(SOCK_DGRAM, port)))
      return port;
  }
  return 0;
}

bool wait_for_tcp(unsigned short port, int timeout_ms)
{
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Because this is a do-while, a timeout of 0 or less still tries one connect; attempts are 10 ms
  // apart.
  do {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
      return false;
    sockaddr_in a = loopback(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (ok)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace test_peers
