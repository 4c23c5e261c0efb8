#ifndef HADOOP_COMMON_HBASE_TABLE_PARAM_H
#define HADOOP_COMMON_HBASE_TABLE_PARAM_H

// Requests that change the target HBase of a restore: namespace creation
// ("hadoop.hbase.create.namespace"), table drop ("hadoop.hbase.drop.table")
// and the bulk load of a table's HFiles ("hadoop.hbase.load.incr.hfile").
// Every key of a record is required.

#include <string>
#include <vector>

#include "hadoop/common/hbase/hbase_param.h"

namespace hbase {

class Create_Namespace_Param : public Base_Param {
public:
  // In request order; non-string elements of "namespaces" are skipped.
  std::vector<std::string> namespaces;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

class Drop_Table_Param : public Base_Param {
public:
  std::string hbase_namespace;  // "namespace"; empty: the table has no namespace prefix
  std::string table;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

class Load_Incr_HFile_Param : public Base_Param {
public:
  std::string path;  // HDFS directory of the table's HFiles
  std::string target_namespace;
  std::string target_table;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
  // Empties the three fields; the base stays.
  void clear();
};

}  // namespace hbase

#endif
