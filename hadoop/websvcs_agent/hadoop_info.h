#ifndef HADOOP_WEBSVCS_AGENT_HADOOP_INFO_H
#define HADOOP_WEBSVCS_AGENT_HADOOP_INFO_H

// The work of one "hadoop.info" request: find the cluster's active NameNode
// among the records given, connect to its JMX servlet (SPNEGO for a
// Kerberos cluster) and read the beans of the reply:
//
//   summary   {"overview": {"version", "compiled", "cluster_id", "block_pool_id",
//                           "num_live_datanodes", "active_namenode"}}
//   detailed  {"overview": {...summary..., "namenode_status"}, "namenode_status":
//              {"hostname", "state", "role": "NameNode"}, "live_datanodes",
//              "dead_datanodes", "decom_datanodes", "snapshots",
//              "snapshot_table_directories"}
//
// Bean values travel into the reply unchanged. The constructor does the
// whole job and leaves the outcome in code() (0 or the JSON-RPC error
// code), result() and error(); it lives on the handling thread for one
// request and its JMX connection closes with it.

#include <string>

#include "hadoop/common/jmx_namenode_client.h"
#include "host/json/value.h"
#include "lumo/snprintf.h"

namespace hadoop {
namespace agent {

class Hadoop_Info {
public:
  // `scope` null: "detailed". The uuid and the array are borrowed.
  Hadoop_Info(const std::string& cluster_uuid, const json_spirit::Array& namenodes, const std::string* scope);

  int code() const { return code_; }
  json_spirit::Object& result() { return result_; }
  const char* error() const { return error_.c_str(); }

  bool init();
  bool connect();
  bool handle_summary();
  bool handle_detailed();

private:
  // Kerberos options and krb5.conf for the active NameNode's REST principal.
  bool prepare_kerberos(const std::string& namenode_uuid, const std::string& host,
                        const json_spirit::Object& extended_attrs, KRB5_GSS_Initiator::KRB5_Options& options);

  int code_ = 0;
  json_spirit::Object result_;
  snprintf_t<256, char> error_;
  const std::string& cluster_uuid_;
  const json_spirit::Array& namenodes_;
  JMX_NameNode_Client client_;
  json_spirit::Object active_;
  json_spirit::Object jmx_;
  json_spirit::Object fns_;
};

}  // namespace agent
}  // namespace hadoop

#endif
