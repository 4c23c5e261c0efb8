/*
 * Finds a cluster's active NameNode by probing each record's JMX endpoint, trying first the uuid
 * remembered in a per-cluster JSON cache file and rewriting that file when another NameNode
 * answers. The cluster-record overload pulls out "uuid" and "namenodes" and delegates; candidates
 * orders the records, and is_active_namenode validates one record, prepares Kerberos options when
 * its auth needs them, and asks its JMX.
 */
#include "hadoop/common/active_namenode.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <utility>

#include "hadoop/common/jmx_namenode_client.h"
#include "hadoop/common/krb5_name_checks.h"
#include "hadoop/common/namenode_endpoint.h"
#include "host/json/json_file.h"
#include "host/util/mkdir_p.h"
#include "json_spirit/extract.h"
#include "lumo/path.h"

namespace {

const char* const CACHE_ROOT = "/var/cache/kelvora/vantrel3";
const char* const CACHE_FILE = "latest_active_nn";
const char* const CACHE_KEY = "latest_active_nn";

// The uuid named by the cache file; empty when there is none to use.
std::string read_cached_uuid(const std::string& path)
{
  json_spirit::Value cache;
  // A missing, unreadable or non-object cache yields an empty uuid, which turns off reordering.
  if (!load_json(path, cache, JSON_FILE_QUIET) || cache.type() != json_spirit::obj_type)
    return std::string();
  const std::string* uuid = json_spirit::object_get_str(cache.get_obj(), CACHE_KEY);
  return uuid != nullptr ? *uuid : std::string();
}

// The cached NameNode first, then the others in their order. Without a
// usable cache entry the records are asked as given.
json_spirit::Array candidates(const std::string& cached_uuid, json_spirit::Array namenodes)
{
  if (cached_uuid.empty())
    return namenodes;
  json_spirit::Array ordered;
  ordered.reserve(namenodes.size());
  for (json_spirit::Value& nn : namenodes) {
    if (nn.type() != json_spirit::obj_type)
      continue;
    const std::string* uuid = json_spirit::object_get_str(nn.get_obj(), "uuid");
    if (uuid == nullptr)
      continue;
    // Cached uuid "b" over records a, b, c gives b, a, c; records that are not objects or lack a
    // string "uuid" are left out of the new order.
    if (*uuid == cached_uuid)
      ordered.insert(ordered.begin(), std::move(nn));
    else
      ordered.push_back(std::move(nn));
  }
  // ordered is empty only when nothing was moved out, so namenodes is still whole when it is
  // returned.
  return ordered.empty() ? namenodes : ordered;
}

// Asks one NameNode record; false when it is not active, cannot be asked,
// or the record is unusable (logged).
bool is_active_namenode(const std::string& cluster_uuid, const json_spirit::Object& record, std::string& uuid)
{
  NameNode_Endpoint nn;
  try {
    nn.extract(record);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to check namenodes, error=%s\n"), e.what()));
    return false;
  }
  if (nn.hdfs_rest_api_port < 0 || nn.hdfs_rest_api_port > 65535) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to check namenodes: port %q is invalid\n"),
               static_cast<ACE_INT64>(nn.hdfs_rest_api_port)));
    return false;
  }
  Hadoop_Auth_Type const auth = nn.auth_type();
  KRB5_GSS_Initiator::KRB5_Options options;
  // Non-Kerberos auth keeps the default-constructed options.
  if (auth == AUTH_TYPE_KERBEROS &&
      !prepare_http_kerberos(cluster_uuid, nn.uuid, nn.hdfs_host, nn.extended_attrs, options)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to check namenodes: failed to set set_kerberos_options\n")));
    return false;
  }
  JMX_NameNode_Client jmx(nn.hdfs_host.c_str(), static_cast<unsigned int>(nn.hdfs_rest_api_port),
                          nn.hdfs_rest_api_ssl, auth, options, cluster_uuid.c_str());
  if (!jmx.is_active(nullptr))
    return false;
  uuid = nn.uuid;
  return true;
}

}  // namespace

bool find_active_namenode(const json_spirit::Object& cluster, json_spirit::Object& active)
{
  try {
    std::string uuid;
    const json_spirit::Array* namenodes = nullptr;
    // A missing or mistyped key throws and is logged below; the array is copied into the by-value
    // parameter of the other overload.
    json_spirit::extract_or_throw(cluster)("uuid", uuid)("namenodes", namenodes);
    return find_active_namenode(uuid, *namenodes, active);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to find active namenode, error=%s\n"), e.what()));
    return false;
  }
}

bool find_active_namenode(const std::string& cluster_uuid, json_spirit::Array namenodes,
                          json_spirit::Object& active)
{
  // The uuid becomes a directory name of the cache.
  if (!is_plain_id(cluster_uuid)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to find active namenode, error=cluster uuid '%s' is not a plain id\n"),
               cluster_uuid.c_str()));
    return false;
  }
  lumo::Path dir(CACHE_ROOT, "hadoop", cluster_uuid);
  mkdir_p(dir.str(), 0755);  // without the directory only the cache is lost
  std::string const cache_path = lumo::Path(dir.str(), CACHE_FILE).str();
  std::string const cached_uuid = read_cached_uuid(cache_path);

  // The temporary array returned by candidates lives until the loop ends.
  for (const json_spirit::Value& nn : candidates(cached_uuid, std::move(namenodes))) {
    if (nn.type() != json_spirit::obj_type)
      continue;
    std::string uuid;
    if (!is_active_namenode(cluster_uuid, nn.get_obj(), uuid))
      continue;
    active = nn.get_obj();
    // Written only when the active NameNode differs from the cached one, so a repeated hit costs
    // no write; the file gets mode 0640.
    if (uuid != cached_uuid) {
      json_spirit::Object cache;
      cache[CACHE_KEY] = uuid;
      dump_json(cache_path, json_spirit::Value(std::move(cache)), 0, false, 0640);  // a lost cache costs probes only
    }
    return true;
  }
  // No record answered active: active is left alone and the cache is not touched.
  return false;
}
