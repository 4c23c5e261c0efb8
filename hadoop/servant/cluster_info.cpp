/*
 * Reads cluster connection details from JSON. The active namenode's fields go into Cluster_Info,
 * and each namenode becomes a Cluster_Host_Info that also keeps its raw object. Extraction throws
 * on a key it cannot read, and load turns that into a logged false.
 */
#include "hadoop/servant/cluster_info.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <utility>

#include "json_spirit/extract.h"
#include "json_spirit/filter.h"
#include "lumo/check.h"

void Cluster_Host_Info::extract(const json_spirit::Object& obj)
{
  json_spirit::extract_or_throw(obj)("hdfs_host", hdfs_host)("hdfs_rpc_api_port", hdfs_rpc_api_port)(
    "hdfs_rest_api_port", hdfs_rest_api_port)("hdfs_rest_api_ssl", hdfs_rest_api_ssl);
  // `record` keeps the whole object, so keys that were not extracted stay available.
  record = obj;
}

void Cluster_Info::extract(const json_spirit::Object& obj)
{
  const json_spirit::Object* active = nullptr;
  const json_spirit::Array* nodes = nullptr;
  // `active` and `nodes` point into obj and are used only within this call.
  json_spirit::extract_or_throw(obj)("uuid", uuid)("active_namenode", active)("namenodes", nodes);
  // A throw here leaves uuid, and the fields before the unreadable key, already overwritten; only
  // namenodes is assigned last.
  json_spirit::extract_or_throw(*active)("auth", auth)("hdfs_host", act_hdfs_host)("hdfs_user", hdfs_user)(
    "hdfs_rpc_api_port", act_hdfs_rpc_api_port)("hdfs_rest_api_port", act_hdfs_rest_api_port)(
    "hdfs_rest_api_ssl", act_hdfs_rest_api_ssl)("extended_attrs", extended_attrs);

  // Built aside so that a bad element leaves the earlier list in place
  // rather than half of the new one.
  std::vector<Cluster_Host_Info> hosts;
  for (const json_spirit::Object& node : *nodes | json_spirit::get_obj) {
    Cluster_Host_Info host;
    host.extract(node);
    hosts.push_back(std::move(host));
  }
  namenodes = std::move(hosts);
}

bool Cluster_Info::load(const json_spirit::Value& val)
{
  // A non-object value fails the check before any field is touched.
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    extract(val.get_obj());
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Cluster_Info from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}
