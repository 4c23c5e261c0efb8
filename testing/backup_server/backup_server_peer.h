#ifndef TESTING_BACKUP_SERVER_BACKUP_SERVER_PEER_H
#define TESTING_BACKUP_SERVER_BACKUP_SERVER_PEER_H

// Runs testing/backup_server/backup_server.py on a 127.0.0.1 port it picks
// itself, in a private work directory removed on stop, and drives it:
// uploaded files, records and instances, fault switches, the request log.
//
//   test_peers::Backup_Server_Peer peer;
//   test_peers::Backup_Server_Peer::Options o;
//   o.access_keys = {"ak-1"};
//   o.host_public_key = keys.public_key;
//   ASSERT_TRUE(peer.start(o)) << peer.error();
//   peer.put_file("hdfs.keytab", bytes);
//   peer.fail("upload_file/hdfs.keytab", 2);
//   ... WebSocket_Options: 127.0.0.1 and peer.port() ...

#include <sys/types.h>

#include <string>
#include <vector>

#include "host/json/value.h"
#include "testing/peer_support/peer_process.h"

namespace test_peers {

class Backup_Server_Peer {
public:
  struct Options {
    std::vector<std::string> access_keys;  // accepted X-Access-Key values
    std::string local_auth_proof;          // accepted X-Backupd-Local-Auth value
    std::string host_public_key;           // PEM file; Hive passwords are encrypted for it
    std::string files_dir;                 // uploaded files; default <work>/files
    std::string records_file;              // JSON records to start with (see hadoop_records.py)
    std::string cert, key;                 // serve TLS
  };

  // One line of the request log.
  struct Request_Record {
    std::string method;
    std::string target;  // as received, still encoded
    std::string path;
    std::string auth;    // "access-key", "local-auth", "refused", or "" (no check)
    std::string file;    // upload_file: the decoded name
    std::string rpc_method;
    std::string error;
    int status = 0;
    std::string line;    // the whole JSON line
  };

  Backup_Server_Peer() = default;
  ~Backup_Server_Peer() { stop(); }
  Backup_Server_Peer(const Backup_Server_Peer&) = delete;
  Backup_Server_Peer& operator=(const Backup_Server_Peer&) = delete;

  bool start(const Options& options);
  void stop();

  unsigned short port() const { return port_; }
  const std::string& error() const { return error_; }
  const std::string& work_dir() const { return work_dir_; }
  const std::string& files_dir() const { return files_dir_; }

  // An uploaded file, as the operator would have put it on the server.
  bool put_file(const std::string& name, const std::string& content);

  // The next `times` requests for `key` ("upload_file/NAME", "rpc/METHOD")
  // fail with `status` (-1: until cleared). An "rpc/" switch with status 200
  // answers a JSON-RPC internal error instead.
  bool fail(const std::string& key, int times, int status = 503);
  bool clear_faults();

  // A record of kind "cluster", "hive" or "hbase" (JSON text, stored as
  // given; a Hive password in clear is encrypted when served).
  bool put_record(const std::string& type, const std::string& uuid, const std::string& json);
  bool delete_record(const std::string& type, const std::string& uuid);
  // The instance records of a resource (a JSON array).
  bool put_instances(const std::string& resource_uuid, const std::string& json_array);

  // A storage pool in the local directory `dir` (absolute), served with a
  // url of `scheme`: "file", "mtf", "v5t" or "lanfree".
  bool put_pool(const std::string& uuid, const std::string& dir, const std::string& scheme = "file");
  // A minor resource row (JSON object text: "id", "name", "extended_attrs"
  // with "entries", "exclusion", "inclusion").
  bool put_minor_resource(const std::string& id, const std::string& json);
  // The next `times` GETs of /v5/r/PATH answer `json_body` as it is (-1:
  // until cleared, 0: clear).
  bool set_reply(const std::string& path, const std::string& json_body, int times = 1);
  // The next `times` merge queries of the pool and resource answer true
  // (-1: until told otherwise, 0: no longer merging).
  bool set_merging(const std::string& pool_uuid, const std::string& minor_resource_id, int times);
  // Replaces the state list of a committed set (JSON array text).
  bool set_backup_set_state(const std::string& uuid, const std::string& json_array);
  // Replaces the Hive dump files ("files", JSON array text) of a committed
  // set, as an older agent would have committed them.
  bool set_backup_set_files(const std::string& uuid, const std::string& json_array);
  // GET /_state: {"sets": [...committed, in order...], "pools", "merging",
  // "merge_queries", "lanfree", "alerts", "dr_contexts" {DEFINITION: CONTEXT}}.
  // Null when the peer cannot be read.
  json_spirit::Value state();

  std::vector<Request_Record> requests() const;
  // The raw log text, for checks that something never appears in it.
  std::string request_log() const;
  bool clear_requests();

private:
  bool control(const char* method, const std::string& path, const std::string& body,
               std::string* answer = nullptr);

  Peer_Process process_;
  unsigned short port_ = 0;
  std::string error_;
  std::string work_dir_;
  std::string files_dir_;
  std::string token_;
};

// The peer every test of a process shares: started on first use with
// SHARED_PEER_ACCESS_KEY as its one access key, stopped when the process
// exits. Null (with the reason in `error`) when it cannot start.
extern const char* const SHARED_PEER_ACCESS_KEY;
Backup_Server_Peer* shared_backup_server_peer(std::string* error = nullptr);

// A throwaway RSA key pair made with openssl in `dir`: the host's private
// key (PEM, mode 0600) and its public key. Never committed anywhere.
struct Test_RSA_Key_Pair {
  std::string private_key;  // path
  std::string public_key;   // path

  bool make(const std::string& dir, std::string& error, const std::string& name = "host");
};

}  // namespace test_peers

#endif
