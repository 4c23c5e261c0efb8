#ifndef HADOOP_COMMON_HADOOP_SERVANT_ENV_H
#define HADOOP_COMMON_HADOOP_SERVANT_ENV_H

// The environment every request to the "hadoop" servant carries under
// "env": how to reach the backup server, the installation component, the
// Kerberos configuration and the Hadoop client configuration directory. The
// agent side fills it (collect_from_agent, collect_from_cluster_info) and
// dumps it into the request; the servant's handler loads it and applies it
// to its process (set_servant_env), where it stays until a later request
// applies its own.
//
// What a request may apply is checked when it is loaded, before anything of
// it reaches the process: the component is one plain path segment; the
// krb5.conf paths and the configuration directory lie, after lexical
// normalisation, below the component's own etc or var directory (product
// roots mapped) and hold no ':' (a list separator of KRB5_CONFIG and
// CLASSPATH) and no blank or control character (LIBHDFS_OPTS is split at
// blanks); realm and KDC list are host[:port] texts. A path is kept in its
// normalised form.

#include <cstdint>
#include <string>

#include "host/json/value.h"

namespace hadoop {

class Servant_ENV {
public:
  std::string access_key;
  std::string backupd_host;
  std::uint16_t backupd_port = 0;
  bool backupd_ssl = false;
  std::string component;
  std::string krb5_conf;
  std::string instance_krb5_conf;
  std::string krb5_realm;
  std::string krb5_kdc;
  std::string core_conf_path;

  // Agent side: the host's access key and backup-server address, COMPONENT
  // (or "agent") and the process-wide krb5.conf.
  void collect_from_agent();

  // Agent side: the cluster fields from a cluster record (Kerberos
  // configuration written, Hadoop configuration files fetched from the
  // backup server within retry_timeout seconds). False, logged, on failure.
  bool collect_from_cluster_info(const json_spirit::Object& cluster_info, int retry_timeout);

  // Servant side: the host's access key and backup-server address,
  // COMPONENT, KRB5_CONFIG, LIBHDFS_OPTS and CLASSPATH from the fields that
  // are given; nothing is unset.
  void set_servant_env() const;

  // All ten fields under their own names.
  json_spirit::Object dump() const;

  // Reads the fields that `val` (an object) holds, then checks the record.
  // False, logged with "Failed to load Servant_ENV from JSON: %s\n", when
  // `val` is not an object or the record fails its checks; fields read
  // before stay changed.
  bool load(const json_spirit::Value& val);
};

}  // namespace hadoop

#endif
