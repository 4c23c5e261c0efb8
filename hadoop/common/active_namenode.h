#ifndef HADOOP_COMMON_ACTIVE_NAMENODE_H
#define HADOOP_COMMON_ACTIVE_NAMENODE_H

// Which NameNode of a cluster is active: each NameNode's JMX is asked for
// its HA state, and the first that reports "active" wins. The uuid of the
// NameNode found is kept in
// "/var/cache/kelvora/vantrel3/hadoop/<cluster uuid>/latest_active_nn"
// ({"latest_active_nn": uuid}) and that NameNode is asked first next time,
// in this process or any other. Each NameNode is asked once; no retries.

#include <string>

#include "host/json/value.h"

// From a cluster record: its "uuid" and "namenodes" (both required).
bool find_active_namenode(const json_spirit::Object& cluster, json_spirit::Object& active);

// True when a NameNode is active; its whole record is then copied into
// `active`. False, `active` untouched, when none is (or the cluster uuid is
// not a plain id, logged). NameNode records with a missing key, a port
// outside 0..65535 or Kerberos settings that cannot be applied are skipped
// with a log line.
bool find_active_namenode(const std::string& cluster_uuid, json_spirit::Array namenodes,
                          json_spirit::Object& active);

#endif
