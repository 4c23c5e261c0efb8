#ifndef HADOOP_COMMON_HBASE_WAL_PARAM_H
#define HADOOP_COMMON_HBASE_WAL_PARAM_H

// Write-ahead log requests and results of an incremental backup: the roll
// that closes every region server's current WAL ("hadoop.hbase.wal.roll"),
// the replay of archived WALs into HFiles table by table
// ("hadoop.hbase.wal.replay") and the HFile items that the replay reports.

#include <cstdint>
#include <string>
#include <vector>

#include "hadoop/common/hbase/hbase_param.h"

namespace hbase {

class Replay_WAL_Log_Param : public Base_Param {
public:
  // One table and its WAL window, milliseconds since the epoch.
  struct Item {
    std::string hbase_namespace;
    std::string table;
    std::int64_t wal_start_ms_timestamp = 0;
    std::int64_t wal_end_ms_timestamp = 0;

    // Every key optional.
    bool load(const json_spirit::Value& val);
    json_spirit::Object dump() const;
  };

  std::string job_def_id;
  std::string wal_log_dir_path = "/hbase/oldWALs";
  // Each table's HFiles go to <this>/<namespace>/<table>.
  std::string export_dir_path;
  std::string mapreduce_framework = "local";
  std::int32_t parallel = 2;
  std::vector<Item> items;

  // Every key required; the object elements of "items" replace the items.
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// The outcome of one table's replay.
struct HFile_Item {
  std::string hbase_namespace;
  std::string table;
  std::string path;            // <export dir>/<namespace>/<table>
  std::string wal_start_time;  // local "%Y-%m-%d %H:%M:%S"
  std::string wal_end_time;

  // Every key optional.
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;

  void set_path(const std::string& base);
  // Whole seconds of each bound (the milliseconds are dropped).
  void set_wal_time(std::int64_t start_ms, std::int64_t end_ms);
};

struct Replay_WAL_Log_Result : Base_Result {
  std::vector<HFile_Item> items;         // replayed, in completion order
  std::vector<HFile_Item> failed_items;  // failed, in completion order

  // "items" required, "failed_items" optional (absent keeps the list).
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

struct Incr_Load_HFiles_Result : Base_Result {
  std::vector<HFile_Item> items;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

class WAL_Roll_Param : public Base_Param {
public:
  // host,port,startcode of each region server.
  std::vector<std::string> region_server_names;
  bool flush = true;

  // Both keys required; string elements of "region_server_names" are
  // appended, others skipped.
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace hbase

#endif
