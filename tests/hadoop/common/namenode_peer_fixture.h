#ifndef TESTS_HADOOP_COMMON_NAMENODE_PEER_FIXTURE_H
#define TESTS_HADOOP_COMMON_NAMENODE_PEER_FIXTURE_H

// A fake HDFS cluster whose NameNodes (all on "localhost", nn1 active, the
// others standby) are served over WebHDFS and JMX by the NameNode HTTP
// peer, over plain HTTP, TLS, or SPNEGO with a real KDC; and the records
// the module reads for it. The cluster uuid is unique to the fixture, so
// its active-NameNode cache is its own.
//
// SPNEGO: the KDC holds "hdfs" (the client, keytab uploaded as
// "<uuid>.keytab" to this process's upload directory, as the backup
// server keeps it) and "HTTP/localhost" (the peer's acceptor); COMPONENT
// is "backupd" so the module reads the keytab in place.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hadoop/common/cluster_info.h"
#include "host/http/tls_options.h"
#include "host/json/value.h"
#include "testing/fakehdfs/fake_cluster.h"
#include "testing/http_peer/http_peer_fixture.h"
#include "testing/kdc/kdc_fixture.h"
#include "testing/namenode_http/namenode_http_peer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace namenode_test {

enum class Transport { PLAIN, TLS, SPNEGO };

const char* transport_name(Transport t);

// For INSTANTIATE_TEST_SUITE_P: every transport, named by transport_name.
inline auto all_transports() { return ::testing::Values(Transport::PLAIN, Transport::TLS, Transport::SPNEGO); }
inline std::string transport_param_name(const ::testing::TestParamInfo<Transport>& info)
{
  return transport_name(info.param);
}

class NameNode_Peer_Cluster {
public:
  // Throws std::runtime_error when a peer cannot be started.
  explicit NameNode_Peer_Cluster(int namenodes = 1, Transport transport = Transport::PLAIN);
  ~NameNode_Peer_Cluster();

  NameNode_Peer_Cluster(const NameNode_Peer_Cluster&) = delete;
  NameNode_Peer_Cluster& operator=(const NameNode_Peer_Cluster&) = delete;

  fakehdfs::Fake_Cluster& cluster() { return *cluster_; }
  fakehdfs::Namenode_Http_Peer& http() { return *http_; }
  test_peers::KDC_Fixture* kdc() { return kdc_.get(); }
  Transport transport() const { return transport_; }

  const std::string& uuid() const { return uuid_; }
  // The record of NameNode `id` ("nn1"...): uuid "<id>-uuid", user "hdfs".
  json_spirit::Object namenode(const std::string& id) const;
  // {"uuid", "namenodes": [nn1, nn2, ...]}.
  json_spirit::Object record() const;
  // The servant's cluster record with `id` as the active NameNode and
  // every NameNode's record in its list.
  Cluster_Info cluster_info(const std::string& id) const;

  // Where the active-NameNode cache of this cluster lives.
  std::string cache_path() const;
  // The NameNodes whose JMX was asked, in the order of the request log.
  std::vector<std::string> jmx_asked() const;

private:
  void start_kdc();

  std::string uuid_;
  Transport transport_;
  std::unique_ptr<test_support::Temp_Dir> temp_;
  std::unique_ptr<test_peers::KDC_Fixture> kdc_;
  std::vector<std::unique_ptr<test_support::Scoped_Env>> env_;
  json_spirit::Object extended_attrs_;
  HTTP_TLS_Options saved_tls_;
  std::unique_ptr<fakehdfs::Fake_Cluster> cluster_;
  std::unique_ptr<fakehdfs::Namenode_Http_Peer> http_;
};

}  // namespace namenode_test

#endif
