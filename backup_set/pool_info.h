#ifndef BACKUP_SET_POOL_INFO_H
#define BACKUP_SET_POOL_INFO_H

// A storage pool as the host's pool lookup describes it. Backup sets of a
// pool whose url is file:///DIR live under DIR.

#include <map>
#include <string>

#include "client_io/encryption_algorithm.h"

struct Pool_Info {
  Pool_Info()
    : device_exists(true),
      multidevice(false),
      server_side_encryption(false),
      cipher(ENCRYPTION_NONE),
      s3_enabled(false)
  {
  }

  std::string uuid;
  std::string name;
  std::string host_uuid;
  std::string url;
  bool device_exists;
  bool multidevice;
  bool server_side_encryption;
  Encryption_Algorithm cipher;
  std::string key;
  std::string iv;
  std::string preferred_source_address;
  std::string tenant_access_key;
  std::map<std::string, std::string> ext_attrs;
  std::map<unsigned int, std::string> node_addrs;
  std::string dedup_backend_type;
  std::map<std::string, std::string> default_s3;
  bool s3_enabled;
};

#endif
