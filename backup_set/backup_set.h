#ifndef BACKUP_SET_BACKUP_SET_H
#define BACKUP_SET_BACKUP_SET_H

// The catalog record of a backup set, as a backup run commits it and as the
// catalog views give it back. One base and three kinds: a file (HDFS) set,
// a Hive set (dump files and tables) and an HBase set (exported snapshot
// tables and HFiles replayed from write-ahead logs).
//
// The serialised form is one JSON object whose keys are the field names
// below ("storages" and "pieces" arrays of objects); `load` reads back a
// row of the catalog in the same form, every key optional. Copies are
// member-wise.

#include <cstdint>
#include <string>
#include <vector>

#include "backup_set/backup_set_items.h"
#include "host/json/value.h"

// Something that writes itself as one JSON object.
class JSON_Generator {
public:
  virtual ~JSON_Generator() {}
  virtual void dump(json_spirit::Object& out) const = 0;
};

// One stored file of a set.
class Backup_Piece : public JSON_Generator {
public:
  Backup_Piece() : size(0) {}
  Backup_Piece(std::string n, std::int64_t s) : name(std::move(n)), size(s) {}

  void dump(json_spirit::Object& out) const override;

  std::string name;
  std::int64_t size;
};

// Where a set is stored: its pool and the bytes it takes there.
class Backup_Set_Storage : public JSON_Generator {
public:
  Backup_Set_Storage() : backup_set_storage_size(0) {}

  void dump(json_spirit::Object& out) const override;

  std::string pool_uuid;
  std::int64_t backup_set_storage_size;
};

class Backup_Set : public JSON_Generator {
public:
  Backup_Set() : source_size(0), backup_set_size(0), seq(0), channels(0), multidevice(false), start_time(0), end_time(0)
  {
  }

  // The catalog module the kind belongs to: "file", "hive" or "hbase".
  virtual const char* module() const { return "file"; }

  void add_piece(const std::string& piece_name, std::int64_t piece_size) { pieces.emplace_back(piece_name, piece_size); }
  void add_storage(const Backup_Set_Storage& storage) { storages.push_back(storage); }

  void dump(json_spirit::Object& out) const override;
  // False (logged) when `row` is not an object or a key holds another
  // kind than its field.
  virtual bool load(const json_spirit::Value& row);

  // Identifier of the set; `set_uuid` is the catalog's second name of it
  // and holds the same value.
  std::string uuid;
  std::string set_uuid;
  std::string name;
  std::string definition_uuid;
  std::string uid;
  std::string host_uuid;
  std::string resource_uuid;
  std::string minor_resource_id;
  std::string minor_resource_name;
  std::string agent;
  std::string type;
  std::int64_t source_size;
  std::int64_t backup_set_size;
  std::string uri;
  std::string host;
  std::uint32_t seq;
  std::uint32_t channels;
  std::string hash_algorithm;
  std::string pool_type;
  bool multidevice;
  std::string encryption;
  // The identifier of the full set that opened this set's chain.
  std::string incarnation;
  // The set(s) this one builds on; empty for a full set.
  std::vector<std::string> parents;
  std::int64_t start_time;  // seconds
  std::int64_t end_time;    // seconds
  json_spirit::Object extended_attrs;
  std::vector<Backup_Set_Storage> storages;
  std::vector<Backup_Piece> pieces;

protected:
  // Reads the base fields; throws json_spirit::Value_Error for a key of
  // another kind.
  void load_base(const json_spirit::Object& row);
};

class File_Backup_Set : public Backup_Set {
};

class Hive_Backup_Set : public Backup_Set {
public:
  typedef backup_set::Hive_Backup_File Hive_Backup_File;

  struct Table {
    std::string database;
    std::string table;
  };

  const char* module() const override { return "hive"; }

  void add_file(const std::string& database, const std::string& dump_dir_path, const std::string& origin_location_path)
  {
    files.push_back(Hive_Backup_File{database, dump_dir_path, origin_location_path});
  }
  void add_table(const std::string& database, const std::string& table) { tables.push_back(Table{database, table}); }

  void dump(json_spirit::Object& out) const override;
  bool load(const json_spirit::Value& row) override;

  std::vector<Hive_Backup_File> files;
  std::vector<Table> tables;
};

class HBase_Backup_Set : public Backup_Set {
public:
  typedef backup_set::Snapshot_Table Snapshot_Table;
  typedef backup_set::Incr_HFile Incr_HFile;

  const char* module() const override { return "hbase"; }

  // The WAL timestamp of the run, in milliseconds, as committed under
  // "hbase_wal_max_ms_timestamp" of the extended attributes; 0 when absent.
  std::int64_t wal_max_ms_timestamp() const;

  void dump(json_spirit::Object& out) const override;
  bool load(const json_spirit::Value& row) override;

  std::vector<Snapshot_Table> snapshot_tables;
  std::vector<Incr_HFile> incr_hfiles;
};

#endif
