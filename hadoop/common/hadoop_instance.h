#ifndef HADOOP_COMMON_HADOOP_INSTANCE_H
#define HADOOP_COMMON_HADOOP_INSTANCE_H

// The agent's instance record of a protected resource, as the backup
// server's instance store keeps it: it ties the resource to its host and,
// through its extended attributes, to the Hive or HBase service it is.
//
//   {"uuid": ..., "host_uuid": ..., "type": ...,
//    "extended_attrs": {"type": "hive" | "hbase" (absent for the cluster),
//                       "hive_uuid": ..., "hbase_uuid": ...}}

#include <string>

#include "host/json/value.h"

struct Hadoop_Instance {
  std::string uuid;
  std::string host_uuid;
  std::string type;
  json_spirit::Object extended_attrs;

  Hadoop_Instance() = default;
  ~Hadoop_Instance() = default;

  // All four keys required; the values are moved out of the given object.
  bool load(json_spirit::Value val);

  // The text of extended_attrs "type", "hive_uuid" or "hbase_uuid"; null
  // when the key is missing or not text.
  const std::string* extract_ext_type() const;
  const std::string* extract_hive_uuid() const;
  const std::string* extract_hbase_uuid() const;
};

#endif
