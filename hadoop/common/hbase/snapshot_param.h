#ifndef HADOOP_COMMON_HBASE_SNAPSHOT_PARAM_H
#define HADOOP_COMMON_HBASE_SNAPSHOT_PARAM_H

// Snapshot requests and their result: the export of tables as snapshots
// into HDFS ("hadoop.hbase.export.snapshot"), the import of an exported
// snapshot with its clone into a table ("hadoop.hbase.import.snapshot") and
// the deletion of a snapshot ("hadoop.hbase.delete.snapshot"). Loads never
// reset a record first, so a failed load may leave it partly filled.

#include <cstdint>
#include <string>
#include <vector>

#include "hadoop/common/hbase/hbase_param.h"

namespace hbase {

class Snapshot_Param : public Base_Param {
public:
  struct Item {
    std::string hbase_namespace;  // "namespace"
    std::string table;            // "table"
    std::string snapshot;         // "snapshot"
  };

  std::string job_def_id;
  std::vector<Item> items;
  // Each snapshot is exported into <this>/<snapshot name>.
  std::string export_snapshot_dir_path;
  std::string mapreduce_framework = "local";
  std::int32_t parallel = 2;

  // Every key required; object elements of "items" (each with its three
  // keys) are appended to the items already held, others skipped.
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;

  // Appends the table with the snapshot name
  // "<namespace>-<table>-kelvora-<local %Y%m%d_%H%M%S>".
  void add_item(const std::string& hbase_namespace, const std::string& table);
  // export_snapshot_dir_path = base + "/snapshot_job_<epoch seconds>_<job id>".
  void gen_export_snapshot_dir_path(const std::string& base, const std::string& job_def_id);
};

struct Snapshot_Result {
  struct Item {
    std::string hbase_namespace;       // "namespace"
    std::string table;                 // "table"
    std::string snapshot;              // "snapshot"
    std::string snapshot_create_time;  // "snapshot_create_time"
    std::string export_hdfs_path;      // "export_hdfs_path"
  };

  bool success = false;
  std::vector<Item> items;

  // "items" and "success" required; items are appended.
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

class Import_Snapshot_Param : public Base_Param {
public:
  std::string snapshot;
  std::string copy_from;
  std::string copy_to = "/hbase";
  std::string user;    // empty: no owner option
  std::string group;   // empty: no group option
  std::int32_t chmod = -1;    // octal digits written as decimal; <= 0: no mode option
  std::int32_t mappers = -1;  // <= 0: no mappers option
  std::string clone_namespace;
  std::string clone_table;

  // Every key required.
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

class Delete_Snapshot_Param : public Base_Param {
public:
  std::string snapshot;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace hbase

#endif
