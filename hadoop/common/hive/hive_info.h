#ifndef HADOOP_COMMON_HIVE_HIVE_INFO_H
#define HADOOP_COMMON_HIVE_HIVE_INFO_H

// One Hive service of a protected cluster, as the backup server keeps it:
// where HiveServer2 and WebHCat listen, how to log in, and the optional
// ZooKeeper discovery settings. Travels as the "info" object of every Hive
// servant request. The JSON key of every field is the field's name.

#include <cstdint>
#include <string>

#include "hadoop/common/hadoop_extended_attrs.h"
#include "host/json/value.h"
#include "lumo/secure_allocator.h"

namespace hive {

struct Hive_Info {
  std::string uuid;
  std::string cluster_uuid;                // optional on load
  std::string name = "Hive";               // optional on load
  std::string host;
  std::uint16_t port = 10000;              // HiveServer2
  std::uint16_t webhcat_port = 50111;      // optional on load
  std::string auth = "simple";             // "simple" or "kerberos"
  std::string user;
  secure_string password;                  // wiped when released
  bool ssl = false;                        // WebHCat over TLS
  bool zookeeper = false;
  std::string zookeeper_quorum;
  std::string zookeeper_namespace;
  bool zookeeper_ssl = false;
  hadoop::Extended_Attrs extended_attrs;

  // Fills the record from a JSON object; every key but "cluster_uuid",
  // "name" and "webhcat_port" is required. A port above 65535 fails the
  // load; port 0 stays "no address".
  // On a failure the keys read before the failing one keep their new
  // values; the password is taken only once everything else has loaded.
  bool load(const json_spirit::Value& val);

  // All fifteen keys. The password is written in the secure-string kind:
  // plain in the JSON text of a request, masked in a text made for a log
  // (JSON_Dump::SECRETS_MASKED).
  json_spirit::Object dump() const;
};

}  // namespace hive

#endif
