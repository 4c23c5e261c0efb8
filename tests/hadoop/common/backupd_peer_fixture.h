#ifndef TESTS_HADOOP_COMMON_BACKUPD_PEER_FIXTURE_H
#define TESTS_HADOOP_COMMON_BACKUPD_PEER_FIXTURE_H

// One backup-server peer per suite, and this process's host settings
// pointed at it before every test: WebSocket_Options 127.0.0.1 and the
// peer's port, the access key the peer accepts, a local-authentication file
// holding the proof it accepts, and this run's RSA private key (the peer
// encrypts Hive passwords for its public key). After every test the host
// settings are cleared.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/backup_server/backup_server_peer.h"
#include "tests/support/temp_dir.h"

namespace test_support {

class Backupd_Peer_Test : public ::testing::Test {
public:
  static constexpr const char* ACCESS_KEY = "test-access-key-0001";
  static constexpr const char* NODE_ACCESS_KEY = "test-node-key-0002";
  static constexpr const char* LOCAL_AUTH_PROOF = "test-local-proof-0003";

protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static test_peers::Backup_Server_Peer& peer() { return *peer_; }
  static const test_peers::Test_RSA_Key_Pair& keys() { return keys_; }
  // A private directory of the suite, for keys and files the tests make.
  static const Temp_Dir& suite_dir() { return *dir_; }
  static void clear_host_settings();

private:
  static std::unique_ptr<Temp_Dir> dir_;
  static std::unique_ptr<test_peers::Backup_Server_Peer> peer_;
  static test_peers::Test_RSA_Key_Pair keys_;
};

}  // namespace test_support

#endif
