#ifndef HADOOP_COMMON_KRB5_OPTIONS_H
#define HADOOP_COMMON_KRB5_OPTIONS_H

// The Kerberos client options of one NameNode service, assembled from the
// "extended_attrs" object of a cluster or NameNode record:
//
//   {"kerberos": {"realm": {"name": ...}, "keytab": <upload name>,
//                 "hdfs_rest_api_principal": ..., "hdfs_rpc_api_principal": ...}}

#include "host/http/json_restful_client.h"
#include "host/json/value.h"
#include "host/krb5/krb5_gss_initiator.h"

enum HDFS_KRB_SRV_Type {
  HDFS_KRB_SRV_HTTP = 0,  // WebHDFS and JMX over HTTP
  HDFS_KRB_SRV_HDFS = 1   // the HDFS RPC protocol through libhdfs
};

// Fills `options` for the service:
// - HTTP with a principal that is not "HTTP/...": the host-based name
//   "HTTP@<host>" (gen_hostbased_principal), SPNEGO on;
// - otherwise the principal itself, completed with the realm, SPNEGO off;
// with the NameNode's keytab (krb5_keytab; empty when it could not be had,
// which is not a failure here) and the cluster's "http.ccache" or
// "hdfs.ccache". False, with a log line and the options unchanged, when a
// key is missing or of another kind, or when a uuid is not a plain id or the
// keytab's name not a plain file name.
bool set_kerberos_options(const std::string& cluster_uuid, const std::string& namenode_uuid,
                          const std::string& host, const json_spirit::Object& extended_attrs,
                          HDFS_KRB_SRV_Type service, KRB5_GSS_Initiator::KRB5_Options& options);

// Sets the client's Host header to the host part of the options' principal
// ("service/host@REALM"), so that the Negotiate client asks for that host's
// service. False when the name has no such part (nothing set).
bool set_kerberos_request_header(const JSON_RESTful_Client_var& client,
                                 const KRB5_GSS_Initiator::KRB5_Options& options);

#endif
