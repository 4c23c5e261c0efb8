/*
 * Reads a NameNode record into NameNode_Endpoint and prepares Kerberos for its HTTP service. It
 * does so by setting the options and then adding the realm to the cluster's krb5.conf.
 */
#include "hadoop/common/namenode_endpoint.h"

#include "hadoop/common/krb5_conf_edits.h"
#include "hadoop/common/krb5_options.h"
#include "json_spirit/extract.h"

void NameNode_Endpoint::extract(const json_spirit::Object& nn)
{
  json_spirit::extract_or_throw(nn)("auth", auth)("uuid", uuid)("hdfs_host", hdfs_host)(
    "hdfs_rest_api_port", hdfs_rest_api_port)("hdfs_rest_api_ssl", hdfs_rest_api_ssl)("hdfs_user", hdfs_user)(
    "extended_attrs", extended_attrs);
}

bool prepare_http_kerberos(const std::string& cluster_uuid, const std::string& namenode_uuid,
                           const std::string& host, const json_spirit::Object& extended_attrs,
                           KRB5_GSS_Initiator::KRB5_Options& options)
{
  // The && skips the krb5.conf edit when the options fail. When the edit itself fails, `options`
  // has already been filled although false is returned.
  return set_kerberos_options(cluster_uuid, namenode_uuid, host, extended_attrs, HDFS_KRB_SRV_HTTP, options) &&
         add_realm_to_krb5_conf(extended_attrs, cluster_uuid.c_str());
}
