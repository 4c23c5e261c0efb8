#ifndef HOST_AGENT_HOST_MANAGER_H
#define HOST_AGENT_HOST_MANAGER_H

// This host's identity towards the backup server: its name, the access key
// it presents, the node access key used when the code runs inside the
// backup server itself, the local-authentication proof used when it has
// no access key, and the RSA private key that opens what the server
// encrypts for this host (service passwords). Values come from the host settings (see host_settings.h) or
// from a servant request's environment; nothing is built in. Keys are never
// logged.

#include <ace/Basic_Types.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "lumo/secure_allocator.h"

class Host_Manager {
public:
  static Host_Manager* instance();

  // The key as C text ("" when none). The pointer stays valid until the key
  // is replaced.
  const char* access_key() const;
  void access_key(const char* key);
  std::size_t access_key_size() const;

  const char* node_access_key() const;
  void node_access_key(const char* key);

  // True when this process is part of the backup server.
  bool on_backupd() const;
  void on_backupd(bool on);

  // This host's RSA private key as PEM text ("" when none), its length in
  // bytes, and its replacement (NULL or empty: no key). The pointer stays
  // valid until the key is replaced.
  const char* rsa_prvkey() const;
  std::size_t rsa_prvkey_size() const;
  void rsa_prvkey(const char* pem, std::size_t len);
  // Reads the key from a PEM file that must be private to its owner (see
  // host/util/private_file.h). False, key unchanged, when it is refused.
  bool load_rsa_prvkey(const std::string& path);

  const char* name() const;
  void name(const char* name);

  // The file whose content proves to a backup server on this same machine
  // that the caller runs here (only root-readable on a real installation).
  void local_auth_file(const char* path);

  // The local-authentication answer for the backup server at host:port: the
  // content of the local-authentication file, offered only to a server on a
  // loopback address. False when there is no such file or the server is not
  // local.
  bool get_challenge_result(const char* host, ACE_UINT16 port, bool ssl, std::string& result) const;

  // Back to no keys (RSA key included), no name, not on the backup server.
  void reset();

private:
  Host_Manager() = default;

  mutable std::mutex mutex_;
  secure_string access_key_;
  secure_string node_access_key_;
  secure_string rsa_prvkey_;
  bool on_backupd_ = false;
  std::string name_;
  std::string local_auth_file_;
};

#endif
