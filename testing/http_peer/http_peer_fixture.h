#ifndef TESTING_HTTP_PEER_HTTP_PEER_FIXTURE_H
#define TESTING_HTTP_PEER_HTTP_PEER_FIXTURE_H

// Runs testing/http_peer/http_peer.py on a 127.0.0.1 port it picks itself
// (port 0) and reports. Routes and options: see http_peer.py.
//
//   test_peers::HTTP_Peer peer;
//   test_peers::HTTP_Peer::Options o;
//   o.keytab = kdc.path("http.keytab");      // require SPNEGO
//   o.environment = kdc.environment();
//   ASSERT_TRUE(peer.start(o)) << peer.error();
//   ... "http://localhost:" + std::to_string(peer.port()) ...

#include <string>
#include <vector>

#include "testing/peer_support/peer_process.h"

namespace test_peers {

class HTTP_Peer {
public:
  struct Options {
    std::string keytab;                    // require SPNEGO, accepting with this keytab
    std::string mutual = "yes";            // yes, no or garbage: the answer token on success
    std::string cert, key;                 // serve TLS
    std::string files_dir;                 // served under /files/
    std::string routes;                    // a routes plug-in (see http_peer.py)
    std::vector<std::string> routes_args;  // its arguments
    std::vector<std::string> environment;  // extra NAME=value (KRB5_CONFIG, ...)
  };

  HTTP_Peer() = default;
  ~HTTP_Peer() { stop(); }

  bool start(const Options& options);
  void stop() { process_.stop(); }

  unsigned short port() const { return port_; }
  const std::string& error() const { return error_; }

private:
  Peer_Process process_;
  unsigned short port_ = 0;
  std::string error_;
};

// Throwaway TLS material made by make_certs.sh in `dir`.
struct Test_Certificates {
  std::string ca;        // the authority that issued the server's certificate
  std::string other_ca;  // an unrelated authority
  std::string cert;      // server certificate for localhost and 127.0.0.1
  std::string key;       // its key

  // False with `error` set when openssl failed.
  bool make(const std::string& dir, std::string& error);
};

}  // namespace test_peers

#endif
