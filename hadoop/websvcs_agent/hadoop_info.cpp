/*
 * Gathers Hadoop cluster information from the active NameNode's JMX beans for an agent request.
 * The constructor does all the work: it picks the scope, connects, and reads the NameNode and
 * FSNamesystem beans. It then leaves either result_ set or code_ and error_ set. A detailed
 * request builds the summary overview first, then adds NameNode status, datanode lists and
 * snapshot data from newly fetched beans.
 */
#include "hadoop/websvcs_agent/hadoop_info.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <utility>

#include "hadoop/common/active_namenode.h"
#include "hadoop/common/auth_type.h"
#include "hadoop/common/krb5_conf_edits.h"
#include "hadoop/common/krb5_options.h"
#include "host/jsonrpc/json_rpc_object.h"
#include "json_spirit/extract.h"

namespace hadoop {
namespace agent {

namespace {

// The member `key` of a bean, moved out; std::out_of_range when absent.
json_spirit::Value take(json_spirit::Object& bean, const char* key)
{
  // Moving the member out leaves it empty, so each key can be taken only once from a given bean.
  auto found = bean.find(key);
  if (found == bean.end())
    throw std::out_of_range(std::string("missing key '") + key + "'");
  return std::move(found->second);
}

}  // namespace

Hadoop_Info::Hadoop_Info(const std::string& cluster_uuid, const json_spirit::Array& namenodes,
                         const std::string* scope)
  : cluster_uuid_(cluster_uuid), namenodes_(namenodes)
{
  // Only "summary" picks the summary. An absent scope or "detailed" picks the detailed form, and
  // any other text is an invalid-params error that never contacts the cluster.
  if (scope != nullptr && *scope == "summary") {
    if (!init() || !handle_summary()) {
      code_ = JSON_RPC_INTERNAL_ERROR;
      error_.set("Failed to get Hadoop summary info, cluster_uuid=%s", cluster_uuid_.c_str());
    }
  } else if (scope == nullptr || *scope == "detailed") {
    if (!init() || !handle_detailed()) {
      code_ = JSON_RPC_INTERNAL_ERROR;
      error_.set("Failed to get Hadoop detailed info, cluster_uuid=%s", cluster_uuid_.c_str());
    }
  } else {
    code_ = JSON_RPC_INVALID_PARAMS;
    error_.set("Invalid Hadoop info scope, cluster_uuid=%s", cluster_uuid_.c_str());
  }
}

bool Hadoop_Info::init()
{
  // The bean reads need the connection, and any failure here makes the constructor report an
  // internal error.
  if (!connect())
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Failed to connect JMX, cluster_uuid=%s\n"), cluster_uuid_.c_str()), false);
  if (!client_.get_namenode_info(jmx_))
    ACE_ERROR_RETURN(
      (LM_ERROR, ACE_TEXT("Failed to get JMX NameNode info, cluster_uuid=%s.\n"), cluster_uuid_.c_str()), false);
  if (!client_.get_fs_name_system(fns_))
    ACE_ERROR_RETURN(
      (LM_ERROR, ACE_TEXT("Failed to get JMX FSNamesystem info, cluster_uuid=%s.\n"), cluster_uuid_.c_str()), false);
  return true;
}

bool Hadoop_Info::connect()
{
  // active_ receives the active NameNode record, which handle_summary later moves into the reply.
  if (!find_active_namenode(cluster_uuid_, namenodes_, active_))
    return false;
  std::string uuid;
  std::string auth;
  std::string host;
  std::string user;
  std::uint32_t port = 0;
  bool ssl = false;
  const json_spirit::Object* extended_attrs = nullptr;
  try {
    json_spirit::extract_or_throw(active_)("uuid", uuid)("auth", auth)("hdfs_host", host)("hdfs_user", user)(
      "hdfs_rest_api_port", port)("hdfs_rest_api_ssl", ssl)("extended_attrs", extended_attrs);
  }
  catch (const std::exception& e) {
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Failed to extract active NameNode, %s\n"), e.what()), false);
  }
  KRB5_GSS_Initiator::KRB5_Options options;
  // Kerberos preparation runs only for that auth type; other types connect with default options.
  Hadoop_Auth_Type const type = auth_type_name_to_value(auth.c_str());
  if (type == AUTH_TYPE_KERBEROS && !prepare_kerberos(uuid, host, *extended_attrs, options))
    return false;
  return client_.connect(host.c_str(), port, ssl, type, options, cluster_uuid_.c_str());
}

bool Hadoop_Info::prepare_kerberos(const std::string& namenode_uuid, const std::string& host,
                                   const json_spirit::Object& extended_attrs,
                                   KRB5_GSS_Initiator::KRB5_Options& options)
{
  // The steps run in order and stop at the first failure, so krb5.conf is not edited when the
  // options cannot be set.
  if (!set_kerberos_options(cluster_uuid_, namenode_uuid, host, extended_attrs, HDFS_KRB_SRV_HTTP, options))
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Failed to set Kerberos options.\n")), false);
  if (!add_realm_to_krb5_conf(extended_attrs, cluster_uuid_.c_str()))
    ACE_ERROR_RETURN(
      (LM_ERROR, ACE_TEXT("Failed to add realm to krb5.conf, cluster_uuid=%s.\n"), cluster_uuid_.c_str()), false);
  if (!set_udp_preference_limit_to_krb5_conf(extended_attrs, cluster_uuid_))
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Failed to set udp_preference_limit to krb5.conf.\n")), false);
  return true;
}

bool Hadoop_Info::handle_summary()
{
  json_spirit::Object overview;
  try {
    // Copies: a detailed request reads the beans again afterwards.
    json_spirit::Object jmx = jmx_;
    json_spirit::Object fns = fns_;
    overview["version"] = json_spirit::object_get_str_or_throw(jmx, "Version");
    // take moves values out of the local copies, while object_get_str_or_throw only reads them; a
    // missing key throws and fails the summary.
    overview["compiled"] = take(jmx, "CompileInfo");
    overview["cluster_id"] = json_spirit::object_get_str_or_throw(jmx, "ClusterId");
    overview["block_pool_id"] = take(jmx, "BlockPoolId");
    overview["num_live_datanodes"] = take(fns, "NumLiveDataNodes");
  }
  catch (const std::exception& e) {
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Failed to extract JMX NameNode info, %s\n"), e.what()), false);
  }
  // Moved out of active_; each request builds the summary exactly once.
  overview["active_namenode"] = std::move(active_);
  result_ = json_spirit::Object{{"overview", std::move(overview)}};
  return true;
}

bool Hadoop_Info::handle_detailed()
{
  // The detailed result starts from the summary's overview, which is read back out of result_
  // below.
  if (!handle_summary())
    return false;
  json_spirit::Object fns;
  json_spirit::Object state;
  json_spirit::Object snapshot;
  // Beans are fetched anew from the connected client, and any failed fetch fails the detailed
  // request.
  if (!client_.get_fs_name_system(fns) || !client_.get_fs_name_system_state(state) ||
      !client_.get_snapshot_info(snapshot))
    return false;
  json_spirit::Object detailed;
  try {
    json_spirit::Object status{{"hostname", take(fns, "tag.Hostname")},
                               {"state", take(fns, "tag.HAState")},
                               {"role", "NameNode"}};
    json_spirit::Object& overview = json_spirit::object_get_object_or_throw(result_, "overview");
    // The status is copied into the overview, then moved into the detailed result, so both carry
    // it.
    overview["namenode_status"] = status;
    detailed["overview"] = overview;
    detailed["namenode_status"] = std::move(status);
    // take works on jmx_ itself here; the summary took only from a copy, which leaves jmx_ whole.
    detailed["live_datanodes"] = take(jmx_, "LiveNodes");
    detailed["dead_datanodes"] = take(jmx_, "DeadNodes");
    detailed["decom_datanodes"] = take(jmx_, "DecomNodes");
    detailed["snapshots"] = take(snapshot, "Snapshots");
    detailed["snapshot_table_directories"] = take(snapshot, "SnapshottableDirectories");
  }
  catch (const std::exception& e) {
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Failed to extract detailed info, %s\n"), e.what()), false);
  }
  // result_ is replaced only on success; after a failed extraction, the constructor sets the error
  // instead.
  result_ = std::move(detailed);
  return true;
}

}  // namespace agent
}  // namespace hadoop
