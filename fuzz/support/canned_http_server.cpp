#include "fuzz/support/canned_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

namespace {

// Bytes the server reads of one request before it answers anyway.
const std::size_t MAX_REQUEST = 1u << 20;

bool write_all(int fd, const std::string& data)
{
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t const n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t content_length(const std::string& head)
{
  const char* const key = "\r\ncontent-length:";
  std::string lower(head);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t const at = lower.find(key);
  if (at == std::string::npos)
    return 0;
  return std::strtoul(lower.c_str() + at + std::strlen(key), nullptr, 10);
}

// The whole request (head and body), as far as it arrives.
std::string read_request(int fd)
{
  std::string text;
  char buf[4096];
  std::size_t head_end = std::string::npos;
  std::size_t want = MAX_REQUEST;
  while (text.size() < want && text.size() < MAX_REQUEST) {
    struct pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0)
      break;
    ssize_t const n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0)
      break;
    text.append(buf, static_cast<std::size_t>(n));
    if (head_end == std::string::npos && (head_end = text.find("\r\n\r\n")) != std::string::npos) {
      std::string const head = text.substr(0, head_end);
      want = head_end + 4 + content_length(head);
      if (head.find("100-continue") != std::string::npos)
        write_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    }
  }
  return text;
}

}  // namespace

Canned_HTTP_Server::Canned_HTTP_Server()
{
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("canned HTTP server");
    std::abort();
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

Canned_HTTP_Server::~Canned_HTTP_Server()
{
  stop_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
}

void Canned_HTTP_Server::answer(int status, std::string body)
{
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
  body_ = std::move(body);
}

void Canned_HTTP_Server::serve()
{
  while (!stop_) {
    struct pollfd p = {listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0)
      continue;
    int const fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    serve_one(fd);
    ::close(fd);
  }
}

void Canned_HTTP_Server::serve_one(int fd)
{
  write_all(fd, reply_for(read_request(fd)));
  ::shutdown(fd, SHUT_WR);
}

std::string Canned_HTTP_Server::reply_for(const std::string& request) const
{
  std::string id = "0";
  std::size_t const at = request.find("\"id\":");
  if (at != std::string::npos) {
    std::size_t const from = at + 5;
    std::size_t const to = request.find_first_not_of("0123456789", from);
    if (to != from)
      id = request.substr(from, to - from);
  }
  std::string body;
  int status = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    body = body_;
    status = status_;
  }
  for (std::size_t p = body.find("@ID@"); p != std::string::npos; p = body.find("@ID@", p + id.size()))
    body.replace(p, 4, id);
  char head[256];
  std::snprintf(head, sizeof head,
                "HTTP/1.1 %d Canned\r\nContent-Type: application/json\r\nContent-Length: %zu\r\n"
                "Connection: close\r\n\r\n",
                status, body.size());
  return head + body;
}

}  // namespace fuzz
