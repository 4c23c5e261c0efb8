#ifndef HADOOP_COMMON_HADOOP_QUERY_H
#define HADOOP_COMMON_HADOOP_QUERY_H

// Lookups of the records the backup server keeps for registered Hadoop
// resources: the cluster record, the Hive and HBase service records (by
// their own uuid, or by the uuid of a protected resource through its
// instance record) and the instance records themselves. Every lookup asks
// the server once (no retries) and returns false after one log line of the
// failing step.

#include <string>

#include "hadoop/common/hadoop_instance.h"
#include "hadoop/common/hbase/hbase_info.h"
#include "hadoop/common/hive/hive_info.h"
#include "host/json/value.h"

// JSON-RPC "hadoop.query" {"uuid", "type"}; the result object moved into `out`.
bool hadoop_query(const std::string& uuid, const std::string& type, json_spirit::Object& out);

bool get_hadoop_cluster_info(const std::string& uuid, json_spirit::Object& out);

// The Hive record with its "password" decrypted with this host's RSA
// private key. The decrypted password is stored in the secure-string kind:
// wiped when released, masked in log dumps.
bool get_hive_info(const std::string& uuid, json_spirit::Object& out);
bool get_hive_info(const std::string& uuid, hive::Hive_Info& out);

bool get_hbase_info(const std::string& uuid, json_spirit::Object& out);
bool get_hbase_info(const std::string& uuid, hbase::Info& out);

// Through the first instance record of the resource.
bool get_hive_info_from_resource(const std::string& resource_uuid, json_spirit::Object& out);
bool get_hive_info_from_resource(const std::string& resource_uuid, hive::Hive_Info& out);
bool get_hbase_info_from_resource(const std::string& resource_uuid, json_spirit::Object& out);
bool get_hbase_info_from_resource(const std::string& resource_uuid, hbase::Info& out);

// The first instance record of the resource; later ones are ignored.
bool get_hadoop_instance(const std::string& resource_uuid, Hadoop_Instance& out);

#endif
