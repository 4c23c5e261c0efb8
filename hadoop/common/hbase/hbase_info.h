#ifndef HADOOP_COMMON_HBASE_HBASE_INFO_H
#define HADOOP_COMMON_HBASE_HBASE_INFO_H

// One HBase service of a protected cluster, as the backup server keeps it:
// which service of which cluster, where its client configuration lies, and
// the extra configuration properties every `hbase shell` run is given.

#include <map>
#include <string>

#include "host/json/value.h"

namespace hbase {

struct Info {
  std::string uuid;
  std::string cluster_uuid;
  // Directory of the HBase client configuration (HBASE_CONF_DIR of child
  // processes); empty leaves HBASE_CONF_DIR unset.
  std::string hbase_conf_path;
  // Extra properties, one "-D key=value" each, in key order.
  std::map<std::string, std::string> hbase_custom_props;

  // "uuid" and "cluster_uuid" are required; "hbase_conf_path" (absent keeps
  // the field) and "hbase_custom_props" (absent leaves the map empty) are
  // optional. A property whose value is not text is skipped with a warning.
  bool load(const json_spirit::Value& val);
  // All four keys.
  json_spirit::Object dump() const;
};

}  // namespace hbase

#endif
