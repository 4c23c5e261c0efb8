#ifndef TESTING_ZOOKEEPER_ZOOKEEPER_FIXTURE_H
#define TESTING_ZOOKEEPER_ZOOKEEPER_FIXTURE_H

// A standalone ZooKeeper server for tests: zoo.cfg and the data directory in
// a private temporary directory, the server bound to a free 127.0.0.1 port
// only, ready once it answers "ruok". It stops with the fixture (or with
// the test process, should that die).
//
//   test_peers::ZooKeeper_Fixture zk;
//   ASSERT_TRUE(zk.start()) << zk.error();
//   ... "127.0.0.1:" + std::to_string(zk.port()) ...

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/peer_support/peer_process.h"
#include "tests/support/temp_dir.h"

namespace test_peers {

class ZooKeeper_Fixture {
public:
  ZooKeeper_Fixture() = default;
  ~ZooKeeper_Fixture() { stop(); }

  ZooKeeper_Fixture(const ZooKeeper_Fixture&) = delete;
  ZooKeeper_Fixture& operator=(const ZooKeeper_Fixture&) = delete;

  // False with error() set when the server does not come up.
  bool start();
  void stop();
  bool running() { return server_.running(); }

  unsigned short port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;
  const std::string& error() const { return error_; }

private:
  std::unique_ptr<test_support::Temp_Dir> dir_;
  unsigned short port_ = 0;
  Peer_Process server_;
  std::string error_;
};

// A suite whose tests share one server, started before the first test and
// stopped after the last.
class ZooKeeper_Suite : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static ZooKeeper_Fixture* zk_;
};

// "imok" when a server answers "ruok" on 127.0.0.1:port within the time.
std::string zookeeper_four_letter(unsigned short port, const char* word, int timeout_ms);

}  // namespace test_peers

#endif
