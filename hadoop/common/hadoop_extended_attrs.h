#ifndef HADOOP_COMMON_HADOOP_EXTENDED_ATTRS_H
#define HADOOP_COMMON_HADOOP_EXTENDED_ATTRS_H

// The "extended_attrs" of a NameNode or Hive service record: chiefly the
// Kerberos realm, principal and keytab of the cluster.
//
// Keys of "extended_attrs" that the module reads (those marked * are this
// record's; the others are read from the JSON object where they are used):
//   kerberos *                        object
//   kerberos.keytab *                 keytab file name as uploaded
//   kerberos.principal *              principal
//   kerberos.udp_preference_limit *   integer for krb5.conf
//   kerberos.hdfs_rest_api_principal  principal for WebHDFS and JMX
//   kerberos.hdfs_rpc_api_principal   principal for the HDFS RPC connection
//   kerberos.realm *                  object
//   kerberos.realm.name *             realm name
//   kerberos.realm.kdc *              KDC list, comma-separated
//   kerberos.realm.admin_server *     admin server list, comma-separated
//   config_files                      local file name -> upload name

#include <cstdint>
#include <optional>
#include <string>

#include "host/json/value.h"

namespace hadoop {

struct Extended_Attrs {
  struct Realm {
    std::string admin_server;
    std::string kdc;
    std::string name;

    // Every key optional: an absent key leaves its field as it was.
    bool load(const json_spirit::Value& val);
    json_spirit::Object dump() const;
  };

  struct Kerberos {
    std::string keytab;
    std::string principal;
    std::int32_t udp_preference_limit = 0;
    Realm realm;

    // Every key required.
    bool load(const json_spirit::Value& val);
    json_spirit::Object dump() const;
  };

  // Absent for clusters without Kerberos.
  std::optional<Kerberos> kerberos;

  // A "kerberos" object replaces the Kerberos part only when it loads
  // whole; without one the record keeps what it had.
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace hadoop

#endif
