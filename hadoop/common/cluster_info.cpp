/*
 * Reads a cluster's "cluster_info" JSON into Cluster_Info, failing on a bad active NameNode and
 * skipping bad entries of the NameNode list. Every port passes through extract_port_number, so
 * unsigned values too large for a signed 64-bit number become -1 and fail the 1..65535 check.
 * Cluster_Info::extract throws on faults; load wraps it with a log line and false.
 */
#include "hadoop/common/cluster_info.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "hadoop/common/auth_type.h"
#include "json_spirit/extract.h"
#include "json_spirit/filter.h"
#include "lumo/check.h"

namespace {

bool port_in_range(std::int64_t port)
{
  return port >= 1 && port <= 65535;
}

// The number under `key` as a port candidate: -1 for one beyond the signed
// range. Throws as the extraction does when the key is missing or holds no
// integer.
std::int64_t extract_port_number(const json_spirit::Object& node, const char* key)
{
  const json_spirit::Value* v = json_spirit::object_get_value(node, key);
  // An unsigned value such as 2^64-1 is mapped to -1 here, so the port check rejects it rather
  // than seeing a wrapped number.
  if (v != nullptr && v->type() == json_spirit::int_type && v->is_uint64())
    return v->get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? -1
             : static_cast<std::int64_t>(v->get_uint64());
  std::int64_t port = 0;
  // Negative integers and non-integers arrive here; a missing key or non-integer throws.
  json_spirit::extract_or_throw(node)(key, port);
  return port;
}

}  // namespace

std::uint16_t extract_namenode_port(const json_spirit::Object& node, const char* key)
{
  std::int64_t const port = extract_port_number(node, key);
  // A value of 70000 under "hdfs_rpc_api_port" throws "hdfs_rpc_api_port 70000 is not a port
  // (1..65535)".
  if (!port_in_range(port))
    throw std::out_of_range(std::string(key) + " " + std::to_string(port) + " is not a port (1..65535)");
  return static_cast<std::uint16_t>(port);
}

std::string extract_auth_name(const json_spirit::Object& node, const char* key)
{
  std::string auth;
  json_spirit::extract_or_throw(node)(key, auth);
  // The size is passed, so the whole string must equal a name; "kerberosx" is unknown and throws.
  if (auth_type_name_to_value(auth.c_str(), auth.size()) == AUTH_TYPE_UNKNOWN)
    throw std::invalid_argument(std::string(key) + " names no known authentication type");
  return auth;
}

bool Cluster_Host_Info::extract(const json_spirit::Object& obj)
{
  // Host and SSL flag are assigned before the ports are checked, so a false return still updates
  // them.
  json_spirit::extract_or_throw(obj)("hdfs_host", hdfs_host)("hdfs_rest_api_ssl", hdfs_rest_api_ssl);
  std::int64_t const rpc = extract_port_number(obj, "hdfs_rpc_api_port");
  std::int64_t const rest = extract_port_number(obj, "hdfs_rest_api_port");
  // Both ports are checked before either is assigned.
  for (std::int64_t port : {rpc, rest}) {
    if (!port_in_range(port)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to check namenodes: port %q is invalid\n"), static_cast<ACE_INT64>(port)));
      return false;
    }
  }
  hdfs_rpc_api_port = static_cast<std::uint16_t>(rpc);
  hdfs_rest_api_port = static_cast<std::uint16_t>(rest);
  record = obj;
  return true;
}

void Cluster_Info::extract(const json_spirit::Object& obj)
{
  const json_spirit::Object* active = nullptr;
  const json_spirit::Array* nodes = nullptr;
  json_spirit::extract_or_throw(obj)("uuid", uuid)("active_namenode", active)("namenodes", nodes);
  // An unknown auth throws before any other field of the active NameNode is read; uuid is already
  // assigned by then.
  auth = extract_auth_name(*active, "auth");
  json_spirit::extract_or_throw(*active)("hdfs_host", act_hdfs_host)("hdfs_user", hdfs_user)(
    "hdfs_rest_api_ssl", act_hdfs_rest_api_ssl)("extended_attrs", extended_attrs);
  act_hdfs_rpc_api_port = extract_namenode_port(*active, "hdfs_rpc_api_port");
  act_hdfs_rest_api_port = extract_namenode_port(*active, "hdfs_rest_api_port");

  // Built aside so that a bad element leaves the earlier list in place
  // rather than half of the new one.
  std::vector<Cluster_Host_Info> hosts;
  for (const json_spirit::Object& node : *nodes | json_spirit::get_obj) {
    Cluster_Host_Info host;
    if (host.extract(node))
      hosts.push_back(std::move(host));
  }
  namenodes = std::move(hosts);
}

bool Cluster_Info::load(const json_spirit::Value& val)
{
  // A value that is not an object returns false before extraction starts.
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
