#ifndef BACKUP_SET_BACKUP_SET_ITEMS_H
#define BACKUP_SET_BACKUP_SET_ITEMS_H

// Items that the Hive and HBase backup-set catalog records list. The catalog
// record classes name them as their nested types
// (HBase_Backup_Set::Snapshot_Table = backup_set::Snapshot_Table, ...).
// Default construction leaves every string empty; copies and moves go field
// by field.

#include <string>

namespace backup_set {

// A table exported from an HBase snapshot.
struct Snapshot_Table {
  std::string hbase_namespace;
  std::string tablename;
  std::string snapshot;
  std::string snapshot_location_path;
  std::string snapshot_create_time;
};

// HFiles produced from an HBase table's write-ahead logs.
struct Incr_HFile {
  std::string hbase_namespace;
  std::string tablename;
  std::string wal_bulk_output_path;
  std::string wal_start_time;
  std::string wal_end_time;
};

// One Hive replication dump.
struct Hive_Backup_File {
  std::string database;
  std::string dump_dir_path;
  std::string origin_location_path;
};

}  // namespace backup_set

#endif
