#ifndef HADOOP_COMMON_NAMENODE_ENDPOINT_H
#define HADOOP_COMMON_NAMENODE_ENDPOINT_H

// What a NameNode record (an element of a cluster's "namenodes") says about
// reaching the NameNode's HTTP port (WebHDFS and JMX):
//
//   {"uuid", "auth": "simple"|"kerberos", "hdfs_host", "hdfs_rest_api_port",
//    "hdfs_rest_api_ssl", "hdfs_user", "extended_attrs": {"kerberos": ...}}

#include <cstdint>
#include <string>

#include "hadoop/common/auth_type.h"
#include "host/json/value.h"
#include "host/krb5/krb5_gss_initiator.h"

struct NameNode_Endpoint {
  std::string auth;
  std::string uuid;
  std::string hdfs_host;
  std::int64_t hdfs_rest_api_port = 0;
  bool hdfs_rest_api_ssl = false;
  std::string hdfs_user;
  json_spirit::Object extended_attrs;

  // Reads every key above, all required; throws std::exception on the first
  // one that is missing or of another kind (earlier fields stay assigned).
  void extract(const json_spirit::Object& nn);

  Hadoop_Auth_Type auth_type() const { return auth_type_name_to_value(auth.c_str()); }
};

// Kerberos for a NameNode's HTTP service: fills `options` (principal,
// keytab, "http.ccache") and writes the realm into the cluster's krb5.conf.
// False when either step fails (each logs its own line).
bool prepare_http_kerberos(const std::string& cluster_uuid, const std::string& namenode_uuid,
                           const std::string& host, const json_spirit::Object& extended_attrs,
                           KRB5_GSS_Initiator::KRB5_Options& options);

#endif
