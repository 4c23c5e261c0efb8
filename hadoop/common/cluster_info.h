#ifndef HADOOP_COMMON_CLUSTER_INFO_H
#define HADOOP_COMMON_CLUSTER_INFO_H

// The connection description of one cluster that every servant request
// carries under "cluster_info":
//
//   {"uuid": ...,
//    "active_namenode": {"auth", "hdfs_host", "hdfs_user", "hdfs_rpc_api_port",
//                        "hdfs_rest_api_port", "hdfs_rest_api_ssl", "extended_attrs"},
//    "namenodes": [{"hdfs_host", "hdfs_rpc_api_port", "hdfs_rest_api_port",
//                   "hdfs_rest_api_ssl"}, ...]}
//
// Every key is required. The active NameNode's ports must lie in 1..65535
// and its "auth" must name a known type: a request naming another endpoint
// or no authentication must not go ahead. Elements of "namenodes" that are
// not objects, or whose ports lie outside 1..65535, are skipped (the latter
// logged).

#include <cstdint>
#include <string>
#include <vector>

#include "host/json/value.h"
#include "lumo/rate_limits.h"

// One NameNode of a cluster.
struct Cluster_Host_Info {
  std::string hdfs_host;
  std::uint16_t hdfs_rpc_api_port = 0;   // libhdfs
  std::uint16_t hdfs_rest_api_port = 0;  // WebHDFS and JMX
  bool hdfs_rest_api_ssl = false;
  // The element as the request gave it: the NameNode's own record (its
  // "uuid" above all), for code that finds the active NameNode again.
  json_spirit::Object record;

  // Reads all four keys; throws std::exception on a missing or mistyped one.
  // False, logged, when a port lies outside 1..65535 (the ports are then
  // left as they were).
  bool extract(const json_spirit::Object& obj);
};

// The port under `key` of a NameNode record: 1..65535, else
// std::out_of_range naming the key; other reading faults throw as the
// extraction does.
std::uint16_t extract_namenode_port(const json_spirit::Object& node, const char* key);

// The "auth" under `key` of a NameNode record: a known type's name (see
// hadoop/common/auth_type.h), else std::invalid_argument.
std::string extract_auth_name(const json_spirit::Object& node, const char* key);

struct Cluster_Info {
  std::string uuid;
  // The active NameNode's record uuid, where a reader takes it; else empty.
  std::string namenode_uuid;
  std::string hdfs_user;
  std::string auth;  // "simple" or "kerberos"
  json_spirit::Object extended_attrs;
  // Retry budget of the HDFS clients, seconds; requests set it from their
  // own limit. 0: no retries.
  std::int64_t max_seconds_retry = 0;
  // Bandwidth windows of the HDFS reads and writes; requests copy them from
  // their storage options. Empty: no limit.
  Rate_Limits rate_limits;
  // The active NameNode; failover overwrites the host with the one reached.
  std::string act_hdfs_host;
  std::uint16_t act_hdfs_rpc_api_port = 0;
  std::uint16_t act_hdfs_rest_api_port = 0;
  bool act_hdfs_rest_api_ssl = false;
  std::vector<Cluster_Host_Info> namenodes;

  // Reads "uuid", "active_namenode" and "namenodes" of a "cluster_info"
  // object, for readers that gather a whole request inside one guard: throws
  // std::exception on a missing or mistyped key, leaving the fields read
  // before it assigned. The NameNode list is replaced by the object's.
  void extract(const json_spirit::Object& obj);

  // The same from a value, reporting failure by a log line and false.
  bool load(const json_spirit::Value& val);
};

#endif
