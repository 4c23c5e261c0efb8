#ifndef HOST_ZOOKEEPER_ZK_CLIENT_H
#define HOST_ZOOKEEPER_ZK_CLIENT_H

// A small ZooKeeper client on the C library's threaded API: it reads the
// children of a node, connecting on first use.
//
// Time-outs: a connection must be established within the connect time-out
// (the library tries the addresses in turn meanwhile), each read must be
// answered within the operation time-out, and the session lives for the
// session time-out. A read that fails because the connection was lost or
// the answer came late is retried on a new connection, at most `retries`
// more times; a node that does not exist is no reason to retry, and neither
// is a connection that could not be made at all (the library has already
// tried every address within the connect time-out).
//
// The stream parameter names the transport; only plain TCP exists here, so
// an SSL context must be null (one that is not is refused at connect).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>

// Plain TCP to the ensemble.
class ACE_SOCK_Stream_Ex;

namespace zookeeper {

class SSL_Context;

class Client_Base {
public:
  Client_Base(std::vector<ACE_INET_Addr> addrs, const SSL_Context* ssl, std::chrono::milliseconds connect_timeout,
              std::chrono::milliseconds operation_timeout, std::chrono::milliseconds session_timeout,
              int retries);
  ~Client_Base();

  Client_Base(const Client_Base&) = delete;
  Client_Base& operator=(const Client_Base&) = delete;

  // The names of the node's children, in the order the server gives them;
  // false, logged, when the node cannot be read.
  bool get_children(const std::string& path, std::vector<std::string>& children);

  // "host:port,host:port" as the library takes it.
  std::string hosts() const;

private:
  struct Session;

  bool connect();
  void disconnect();
  // The library's result code of one read.
  int read_children(const std::string& path, std::vector<std::string>& children);

  std::vector<ACE_INET_Addr> addrs_;
  const SSL_Context* ssl_;
  std::chrono::milliseconds connect_timeout_;
  std::chrono::milliseconds operation_timeout_;
  std::chrono::milliseconds session_timeout_;
  int retries_;
  std::shared_ptr<Session> session_;
};

template <class STREAM>
class Client_T : public Client_Base {
public:
  using Client_Base::Client_Base;
};

}  // namespace zookeeper

#endif
