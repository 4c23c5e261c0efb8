#ifndef FUZZ_SUPPORT_CANNED_HTTP_SERVER_H
#define FUZZ_SUPPORT_CANNED_HTTP_SERVER_H

// An HTTP server on a 127.0.0.1 port of its own that answers every request
// with the one answer set last: a status, a JSON content type and a body,
// then closes the connection. The harnesses of the REST clients set the
// fuzzer's bytes as the answer and call the client, so what is parsed is
// exactly what a peer could send, through the client's real HTTP path.
//
// A body may hold "@ID@": it is replaced by the number that follows the
// first "\"id\":" of the request's body, so that a JSON-RPC answer can match
// the request it answers.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace fuzz {

class Canned_HTTP_Server {
public:
  Canned_HTTP_Server();
  ~Canned_HTTP_Server();

  Canned_HTTP_Server(const Canned_HTTP_Server&) = delete;
  Canned_HTTP_Server& operator=(const Canned_HTTP_Server&) = delete;

  // Aborts when no port can be had: a harness without its peer is useless.
  unsigned short port() const { return port_; }

  void answer(int status, std::string body);

private:
  void serve();
  void serve_one(int fd);
  std::string reply_for(const std::string& request) const;

  int listen_fd_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::thread thread_;
};

}  // namespace fuzz

#endif
