#ifndef TESTING_NAMENODE_HTTP_NAMENODE_HTTP_PEER_H
#define TESTING_NAMENODE_HTTP_NAMENODE_HTTP_PEER_H

// Test support for the NameNode HTTP peer: starts namenode_http.py over a
// fake cluster (one loopback port per NameNode), reads the ports it
// reports, reads its request log, flips its fault switches, and stops it
// (by pid) on destruction. The peer dies with the test process (parent-death
// signal of test_peers::Peer_Process). Failures throw std::runtime_error.

#include "testing/fakehdfs/fake_cluster.h"
#include "testing/peer_support/peer_process.h"

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fakehdfs {

class Namenode_Http_Peer {
public:
  struct Options {
    std::string cert_file;  // PEM; serve HTTPS when set
    std::string key_file;
    bool allow_anonymous = true;   // requests without user.name act as "dr.who"
    std::string auth_plugin;       // Python file with make_authenticator(args)
    std::vector<std::string> auth_args;
    std::string log_file;          // default <cluster>/http.log
  };

  struct Endpoint {
    std::string host;     // the NameNode's host name
    std::string address;  // where it is bound
    int port = 0;
  };

  // One line of the request log.
  struct Request_Record {
    std::string nn;
    std::string method;
    std::string target;  // the request target exactly as received
    std::string path;
    std::string op;      // upper-case "op" parameter
    std::string user;    // empty when authentication failed
    std::string auth;
    std::string authorization;  // scheme of the Authorization header ("Negotiate"); empty without one
    std::map<std::string, std::string> query;  // lower-case names, decoded
    int status = 0;      // 0: a NameNode that is down answered nothing
  };

  // A refusal switch (control.json "http"."refuse").
  struct Refusal {
    std::string path;  // only below this HDFS path
    int times = -1;    // -1: until cleared
    std::string exception = "IOException";
    std::string message;
    int status = 0;    // 0: the exception's own status
  };

  explicit Namenode_Http_Peer(Fake_Cluster& cluster);
  Namenode_Http_Peer(Fake_Cluster& cluster, const Options& options);
  ~Namenode_Http_Peer();
  Namenode_Http_Peer(const Namenode_Http_Peer&) = delete;
  Namenode_Http_Peer& operator=(const Namenode_Http_Peer&) = delete;

  void stop();
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  bool tls() const { return tls_; }
  const Endpoint& endpoint(const std::string& nn_id) const;
  int port(const std::string& nn_id) const { return endpoint(nn_id).port; }
  // "http://host:port" (or https) of a NameNode.
  std::string url(const std::string& nn_id) const;

  std::vector<Request_Record> requests() const;
  void clear_requests();

  // Every answer waits this long first.
  void set_latency_ms(int ms);
  // `op` is a WebHDFS op ("CREATESNAPSHOT"), "JMX" or "STARTUPPROGRESS".
  void refuse(const std::string& op, const Refusal& refusal);
  void clear_refusals();
  // Every answer (WebHDFS, JMX, start-up progress) is 200 with `body`,
  // labelled JSON, whatever was asked (ASCII text); cleared by
  // clear_garbage.
  void answer_garbage(const std::string& body);
  void clear_garbage();
  // JMX leaves these beans out (full names); an empty list shows them all.
  void hide_beans(const std::vector<std::string>& names);

  static std::string script_path();

private:
  Fake_Cluster& cluster_;
  std::string log_file_;
  std::unique_ptr<test_peers::Peer_Process> process_;
  bool tls_ = false;
  std::map<std::string, Endpoint> endpoints_;
};

}  // namespace fakehdfs

#endif
