#ifndef HADOOP_COMMON_HIVE_HIVE_RESTORE_PARAM_H
#define HADOOP_COMMON_HIVE_HIVE_RESTORE_PARAM_H

// The params of "hadoop.hive.repl.restore": one item per database (its load
// request, its name at backup time and the path of its location then), the
// restore's parameters and the cluster record, passed through unread. Same
// conventions as base_param.h.

#include <string>

#include "hadoop/common/hive/repl_params.h"
#include "host/json/value.h"

namespace hive {

struct Hive_Restore_Param {
  Repl_Load_Param repl_param;          // required, an object
  std::string database;                // required
  std::string origin_location_path;    // required

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

struct Hive_Restore_Params {
  json_spirit::Array restore_params;   // the object elements of the array
  json_spirit::Object params;          // "target_location", "env", ...
  json_spirit::Object cluster_info;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace hive

#endif
