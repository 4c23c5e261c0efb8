/*
 * Runs one backup-server peer for a whole suite and, around each test, points this process's
 * Host_Manager and WebSocket_Options singletons at it. SetUpTestSuite makes an RSA key pair and a
 * local-auth proof file in a suite directory. It then starts the peer with the access keys, proof
 * and public key it should accept. SetUp resets the peer's faults and request log and reloads the
 * host settings; TearDown clears them again through clear_host_settings.
 */
#include "tests/hadoop/common/backupd_peer_fixture.h"

#include <sys/stat.h>

#include <fstream>

#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"

namespace test_support {

std::unique_ptr<Temp_Dir> Backupd_Peer_Test::dir_;
std::unique_ptr<test_peers::Backup_Server_Peer> Backupd_Peer_Test::peer_;
test_peers::Test_RSA_Key_Pair Backupd_Peer_Test::keys_;

void Backupd_Peer_Test::SetUpTestSuite()
{
  dir_ = std::make_unique<Temp_Dir>();
  std::string error;
  ASSERT_TRUE(keys_.make(dir_->path(), error)) << error;
  std::string const proof = (*dir_) / "local_auth";
  std::ofstream(proof) << LOCAL_AUTH_PROOF << "\n";
  ::chmod(proof.c_str(), 0600);

  peer_ = std::make_unique<test_peers::Backup_Server_Peer>();
  test_peers::Backup_Server_Peer::Options o;
  o.access_keys = {ACCESS_KEY, NODE_ACCESS_KEY};
  o.local_auth_proof = LOCAL_AUTH_PROOF;
  o.host_public_key = keys_.public_key;
  ASSERT_TRUE(peer_->start(o)) << peer_->error();
}

void Backupd_Peer_Test::TearDownTestSuite()
{
  peer_.reset();
  dir_.reset();
}

void Backupd_Peer_Test::SetUp()
{
  // If SetUpTestSuite failed, peer_ is null or has no port, so each test stops here instead of
  // dereferencing it.
  ASSERT_TRUE(peer_ != nullptr && peer_->port() != 0) << "the backup-server peer did not start";
  ASSERT_TRUE(peer_->clear_faults()) << peer_->error();
  ASSERT_TRUE(peer_->clear_requests()) << peer_->error();
  // Settings are cleared before being set, so nothing left by an earlier test carries over.
  clear_host_settings();
  Host_Manager* host = Host_Manager::instance();
  host->access_key(ACCESS_KEY);
  host->local_auth_file(((*dir_) / "local_auth").c_str());
  ASSERT_TRUE(host->load_rsa_prvkey(keys_.private_key));
  WebSocket_Options* backupd = WebSocket_Options::instance();
  backupd->host("127.0.0.1");
  backupd->port(peer_->port());
  backupd->ssl(false);
}

void Backupd_Peer_Test::TearDown()
{
  clear_host_settings();
}

void Backupd_Peer_Test::clear_host_settings()
{
  // Host_Manager::reset drops the access key, local-auth file and private key set in SetUp.
  Host_Manager::instance()->reset();
  WebSocket_Options::instance()->host("");
  WebSocket_Options::instance()->port(0);
  WebSocket_Options::instance()->ssl(false);
}

}  // namespace test_support
