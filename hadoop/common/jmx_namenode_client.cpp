/*
 * Queries a NameNode's HTTP endpoints for JMX beans and startup progress. init builds Kerberos
 * options and the krb5.conf realm from the cluster record when the cluster uses Kerberos, then
 * connect makes the REST client that every query goes through. Each public getter refuses to query
 * before a client exists. execute_nn_web fetches one NameNode bean by name and returns its first
 * element. get_bean_with_json_text also parses the listed attributes, whose values are JSON text,
 * into JSON values. is_active reads the HA state from FSNamesystem.
 */
#include "hadoop/common/jmx_namenode_client.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <string>
#include <utility>

#include "hadoop/common/cluster_info.h"
#include "hadoop/common/krb5_conf_edits.h"
#include "hadoop/common/krb5_options.h"
#include "hadoop/common/namenode_rest_client.h"
#include "host/json/json_text.h"
#include "lumo/check.h"
#include "lumo/string_sprintf.h"

// These are the NameNodeInfo attributes whose string values are themselves JSON text. The list
// must end with nullptr, since listed stops there.
const char* const NAMENODE_INFO_LIST[] = {"LiveNodes",         "DeadNodes",        "DecomNodes",
                                          "NameDirStatuses",   "NodeUsage",        "NameJournalStatus",
                                          "JournalTransactionInfo", "CorruptFiles", nullptr};

// The FSNamesystemState attributes whose string values are JSON text; this list is also terminated
// by nullptr.
const char* const FS_NAME_SYSTEM_STATE_LIST[] = {"SnapshotStats", nullptr};

namespace {

// A linear scan that stops at the nullptr terminator; an empty list matches nothing.
bool listed(const char* const* list, const std::string& key)
{
  for (; *list != nullptr; ++list) {
    if (key == *list)
      return true;
  }
  return false;
}

}  // namespace

JMX_NameNode_Client::JMX_NameNode_Client() = default;

JMX_NameNode_Client::JMX_NameNode_Client(const char* host, unsigned int port, bool ssl, Hadoop_Auth_Type auth,
                                         const KRB5_GSS_Initiator::KRB5_Options& options, const char* cluster_uuid)
{
  connect(host, port, ssl, auth, options, cluster_uuid);
}

JMX_NameNode_Client::~JMX_NameNode_Client() = default;

bool JMX_NameNode_Client::init(const Cluster_Info& cluster)
{
  KRB5_GSS_Initiator::KRB5_Options options;
  Hadoop_Auth_Type const auth = auth_type_name_to_value(cluster.auth.c_str());
  // Kerberos needs the options and the realm in krb5.conf before connecting. Other auth types
  // connect with default options.
  if (auth == AUTH_TYPE_KERBEROS) {
    if (!set_kerberos_options(cluster.uuid, cluster.namenode_uuid, cluster.act_hdfs_host, cluster.extended_attrs,
                              HDFS_KRB_SRV_HTTP, options)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to set Kerberos options.\n")));
      return false;
    }
    if (!add_realm_to_krb5_conf(cluster.extended_attrs, cluster.uuid.c_str())) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to add the Kerberos realm to krb5.conf.\n")));
      return false;
    }
  }
  if (!connect(cluster.act_hdfs_host.c_str(), cluster.act_hdfs_rest_api_port, cluster.act_hdfs_rest_api_ssl, auth,
               options, cluster.uuid.c_str())) {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Failed to init JMX_NameNode_Client.\n")));
    return false;
  }
  return true;
}

bool JMX_NameNode_Client::connect(const char* host, unsigned int port, bool ssl, Hadoop_Auth_Type auth,
                                  const KRB5_GSS_Initiator::KRB5_Options& options, const char* cluster_uuid)
{
  // This replaces any earlier client. A null result leaves the object unconnected, and the
  // getters' null checks then refuse to query.
  cli_ = make_namenode_rest_client(host, port, ssl, auth, options, cluster_uuid);
  return cli_.get() != nullptr;
}

bool JMX_NameNode_Client::get_object(const char* uri, json_spirit::Value& reply)
{
  HTTP_Request request(HTTP_METHOD_GET, uri, true);
  // A reply that is not an object also fails, so callers can call get_obj on a successful reply.
  return cli_->get(request, reply) && reply.type() == json_spirit::obj_type;
}

bool JMX_NameNode_Client::execute_nn_web(const char* method, json_spirit::Object& out)
{
  LUMO_CHECK_NOT_NULL(method, false);
  LUMO_CHECK_NOT_NULL(cli_, false);

  // For example, the method "FSNamesystem" gives
  // /jmx?qry=Hadoop:service=NameNode,name=FSNamesystem.
  std::string const uri = string_sprintf("/jmx?qry=Hadoop:service=NameNode,name=%s", method);
  json_spirit::Value reply;
  if (!get_object(uri.c_str(), reply)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get %s info, result = %s.\n"), method,
               JSON_Dump(reply, false).c_str()));
    return false;
  }
  try {
    const json_spirit::Array& beans = json_spirit::object_get_array_or_throw(reply.get_obj(), "beans");
    if (beans.empty())
      return true;  // the NameNode does not publish this bean
    // Only the first bean is taken. get_obj throws if that element is not an object, and the
    // exception is caught below.
    out = beans.front().get_obj();
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get %s info: %s.\n"), method, e.what()));
    return false;
  }
  return true;
}

bool JMX_NameNode_Client::get_bean_with_json_text(const char* bean, const char* const* list,
                                                  const char* error_format, json_spirit::Object& out)
{
  json_spirit::Object attrs;
  if (!execute_nn_web(bean, attrs))
    return false;
  if (attrs.empty())
    return true;  // no such bean: the caller's object stays as it was
  bool ok = true;
  try {
    // Only listed attributes are parsed. A listed attribute whose value is not a string makes
    // get_str throw and ends the loop, with the attributes before it already parsed.
    for (auto& attr : attrs) {
      if (!listed(list, attr.first))
        continue;
      json_spirit::Value parsed;
      loads_json(attr.second.get_str(), parsed);  // text that is no JSON leaves a null
      attr.second = std::move(parsed);
    }
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, error_format, e.what()));
    ok = false;
  }
  // The object is stored even when parsing stopped early, so on false out holds a partly parsed
  // bean.
  out = std::move(attrs);
  return ok;
}

bool JMX_NameNode_Client::get_namenode_info(json_spirit::Object& out)
{
  return get_bean_with_json_text("NameNodeInfo", NAMENODE_INFO_LIST, "Failed to get namenode info: %s.\n", out);
}

bool JMX_NameNode_Client::get_fs_name_system_state(json_spirit::Object& out)
{
  return get_bean_with_json_text("FSNamesystemState", FS_NAME_SYSTEM_STATE_LIST,
                                 "Failed to get fs name status: %s.\n", out);
}

bool JMX_NameNode_Client::get_namenode_status(json_spirit::Object& out)
{
  return execute_nn_web("NameNodeStatus", out);
}

bool JMX_NameNode_Client::get_fs_name_system(json_spirit::Object& out)
{
  return execute_nn_web("FSNamesystem", out);
}

bool JMX_NameNode_Client::get_snapshot_info(json_spirit::Object& out)
{
  return execute_nn_web("SnapshotInfo", out);
}

bool JMX_NameNode_Client::get_snapshot_info(NameNode_Snapshot_Info& out)
{
  json_spirit::Object bean;
  // A missing SnapshotInfo bean still returns true with bean empty, and that empty object is
  // handed to extract like any other.
  if (!get_snapshot_info(bean))
    return false;
  try {
    out.extract(bean);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to extract snapshot info: %s.\n"), e.what()));
    return false;
  }
  return true;
}

bool JMX_NameNode_Client::get_memory_info(json_spirit::Object& out)
{
  LUMO_CHECK_NOT_NULL(cli_, false);
  json_spirit::Value reply;
  if (!get_object("/jmx?qry=java.lang:type=Memory", reply)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get memory info.\n")));
    return false;
  }
  try {
    const json_spirit::Array& beans = json_spirit::object_get_array_or_throw(reply.get_obj(), "beans");
    // Unlike the NameNode beans, the JVM's memory bean always exists: a
    // reply without it is no answer.
    if (beans.empty()) {
      // The message reuses the same format as the exception path below.
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get memory info: %s.\n"), "\"beans\" is empty"));
      return false;
    }
    out = beans.front().get_obj();
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get memory info: %s.\n"), e.what()));
    return false;
  }
  return true;
}

bool JMX_NameNode_Client::get_startup_progress(json_spirit::Object& out)
{
  LUMO_CHECK_NOT_NULL(cli_, false);
  json_spirit::Value reply;
  if (!get_object("/startupProgress", reply)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get startup progress\n")));
    return false;
  }
  // get_object has already ensured the reply is an object, so get_obj cannot throw here.
  out = std::move(reply.get_obj());
  return true;
}

bool JMX_NameNode_Client::is_active(const json_spirit::Object* fs_name_system)
{
  json_spirit::Object fetched;
  // FSNamesystem is fetched only when the caller has no copy of it; a failed fetch counts as not
  // active.
  if (fs_name_system == nullptr) {
    if (!get_fs_name_system(fetched))
      return false;
    fs_name_system = &fetched;
  }
  const std::string* state = json_spirit::object_get_str(*fs_name_system, "tag.HAState");
  // A missing tag.HAState, or any value other than exactly "active" (such as "standby"), gives
  // false.
  return state != nullptr && *state == "active";
}
