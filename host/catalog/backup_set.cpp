/*
 * Converts backup-set records (the base set, and its Hive and HBase kinds) to and from json_spirit
 * objects. Each dump writes every field, and the matching load reads the same keys back, so a
 * dumped set loads into an equal one. Loads go through load_row, which turns any thrown error into
 * one log line and a false return. visit_text_fields holds the single list of text keys that both
 * dump and load_base walk. Absent keys leave fields as they were, and list members are appended,
 * so a load is meant to start from a fresh record.
 */
#include "backup_set/backup_set.h"

#include <ace/Log_Msg.h>

#include <stdexcept>

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Optional string members: a present key of another kind throws, so a row
// that does not fit the record is refused as a whole.
void read(const Object& row, const char* key, std::string& out)
{
  // An absent key leaves `out` at its previous value; only a present key of the wrong kind throws.
  if (row.count(key) != 0)
    out = json_spirit::object_get_str_or_throw(row, key);
}

// The same rule for signed 64-bit members: absent keeps the field, a present non-integer throws.
void read(const Object& row, const char* key, std::int64_t& out)
{
  if (row.count(key) != 0)
    out = json_spirit::object_get_int64_or_throw(row, key);
}

// Read as unsigned 64 bits first, so that a too-large value is refused instead of being cut down.
void read(const Object& row, const char* key, std::uint32_t& out)
{
  if (row.count(key) == 0)
    return;
  std::uint64_t const v = json_spirit::object_get_uint64_or_throw(row, key);
  // For example, 4294967296 (2^32) throws here rather than being stored as 0, and the whole row
  // fails in load_row.
  if (v > 0xffffffffu)
    throw json_spirit::Value_Error(std::string(key) + " does not fit 32 bits");
  out = static_cast<std::uint32_t>(v);
}

// Booleans follow the same rule: absent keeps the field, a present non-boolean throws.
void read(const Object& row, const char* key, bool& out)
{
  if (row.count(key) != 0)
    out = json_spirit::object_get_bool_or_throw(row, key);
}

// Each object element of the array under `key`, read by `item`.
template <typename Item>
void read_objects(const Object& row, const char* key, Item item)
{
  // An absent array adds nothing. Elements are handed to `item` in order, and `item` appends, so
  // nothing already in the container is removed.
  if (row.count(key) == 0)
    return;
  for (const Value& v : json_spirit::object_get_array_or_throw(row, key))
    item(v.get_obj());
}

// Builds one JSON object per record, in the records' order, by letting `fill` write into an empty
// object. The reserve means the array does not reallocate as it grows.
template <typename Records, typename Fill>
Array dump_all(const Records& records, Fill fill)
{
  Array out;
  out.reserve(records.size());
  for (const auto& r : records) {
    Object o;
    fill(r, o);
    out.push_back(Value(std::move(o)));
  }
  return out;
}

// Loads a record through `body`, refusing a non-object row; one log line.
template <typename Body>
bool load_row(const Value& row, const char* what, Body body)
{
  // Every std::exception thrown by `body` is caught here. Fields that were read before the throw
  // stay assigned, so a false return can leave the record partly filled.
  try {
    // Checked before `body` runs, so a non-object row changes nothing.
    if (row.type() != json_spirit::obj_type)
      throw json_spirit::Value_Error("the row is not an object");
    body(row.get_obj());
    return true;
  } catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, "Failed to load %s from JSON: %s\n", what, e.what()));
    return false;
  }
}

// Calls `visit` (key, field) for every text field of a set, const or not.
template <typename Set, typename Visit>
void visit_text_fields(Set& set, Visit visit)
{
  // Templated on the set so that the same list serves dump (const set) and load_base (mutable
  // set). A text field added here is both written and read.
  visit("uuid", set.uuid);
  visit("set_uuid", set.set_uuid);
  visit("name", set.name);
  visit("definition_uuid", set.definition_uuid);
  visit("uid", set.uid);
  visit("host_uuid", set.host_uuid);
  visit("resource_uuid", set.resource_uuid);
  visit("minor_resource_id", set.minor_resource_id);
  visit("minor_resource_name", set.minor_resource_name);
  visit("agent", set.agent);
  visit("type", set.type);
  visit("uri", set.uri);
  visit("host", set.host);
  visit("hash_algorithm", set.hash_algorithm);
  visit("pool_type", set.pool_type);
  visit("encryption", set.encryption);
  visit("incarnation", set.incarnation);
}

}  // namespace

void Backup_Piece::dump(Object& out) const
{
  out["name"] = name;
  out["size"] = static_cast<long long>(size);
}

void Backup_Set_Storage::dump(Object& out) const
{
  out["pool_uuid"] = pool_uuid;
  out["backup_set_storage_size"] = static_cast<long long>(backup_set_storage_size);
}

// Text fields first, then the numbers, parents as an array of strings, and storages and pieces as
// arrays of objects. These are the keys load_base reads.
void Backup_Set::dump(Object& out) const
{
  visit_text_fields(*this, [&out](const char* key, const std::string& field) { out[key] = field; });
  out["source_size"] = static_cast<long long>(source_size);
  out["backup_set_size"] = static_cast<long long>(backup_set_size);
  out["seq"] = seq;
  out["channels"] = channels;
  out["multidevice"] = multidevice;
  out["start_time"] = static_cast<long long>(start_time);
  out["end_time"] = static_cast<long long>(end_time);
  out["extended_attrs"] = extended_attrs;
  // Each parent string becomes one array element, in order.
  Array parent_list(parents.begin(), parents.end());
  out["parents"] = std::move(parent_list);
  out["storages"] = dump_all(storages, [](const Backup_Set_Storage& s, Object& o) { s.dump(o); });
  out["pieces"] = dump_all(pieces, [](const Backup_Piece& p, Object& o) { p.dump(o); });
}

// Present keys overwrite their fields. Storages and pieces are appended, so loading twice into one
// set duplicates them. Parents is cleared first, so it is replaced.
void Backup_Set::load_base(const Object& row)
{
  visit_text_fields(*this, [&row](const char* key, std::string& field) { read(row, key, field); });
  read(row, "source_size", source_size);
  read(row, "backup_set_size", backup_set_size);
  read(row, "seq", seq);
  read(row, "channels", channels);
  read(row, "multidevice", multidevice);
  read(row, "start_time", start_time);
  read(row, "end_time", end_time);
  // extended_attrs is replaced as a whole object, not merged key by key.
  if (row.count("extended_attrs") != 0)
    extended_attrs = json_spirit::object_get_object_or_throw(row, "extended_attrs");
  if (row.count("parents") != 0) {
    // Cleared only when the key is present; an absent "parents" keeps the old list.
    parents.clear();
    for (const Value& v : json_spirit::object_get_array_or_throw(row, "parents"))
      parents.push_back(v.get_str());
  }
  // Each element starts from a freshly constructed storage, so a key missing from it keeps that
  // default.
  read_objects(row, "storages", [this](const Object& o) {
    Backup_Set_Storage s;
    read(o, "pool_uuid", s.pool_uuid);
    read(o, "backup_set_storage_size", s.backup_set_storage_size);
    storages.push_back(s);
  });
  read_objects(row, "pieces", [this](const Object& o) {
    Backup_Piece p;
    read(o, "name", p.name);
    read(o, "size", p.size);
    pieces.push_back(p);
  });
}

// A non-object row or any unreadable member makes this return false after one log line.
bool Backup_Set::load(const Value& row)
{
  return load_row(row, "Backup_Set", [this](const Object& o) { load_base(o); });
}

// The base keys are written first; the Hive lists are added as "files" and "tables".
void Hive_Backup_Set::dump(Object& out) const
{
  Backup_Set::dump(out);
  out["files"] = dump_all(files, [](const Hive_Backup_File& f, Object& o) {
    o["database"] = f.database;
    o["dump_dir_path"] = f.dump_dir_path;
    o["origin_location_path"] = f.origin_location_path;
  });
  out["tables"] = dump_all(tables, [](const Table& t, Object& o) {
    o["database"] = t.database;
    o["table"] = t.table;
  });
}

// The base fields are read before the Hive lists. A throw in any of them stops the rest of the
// load.
bool Hive_Backup_Set::load(const Value& row)
{
  return load_row(row, "Hive_Backup_Set", [this](const Object& o) {
    load_base(o);
    read_objects(o, "files", [this](const Object& f) {
      Hive_Backup_File file;
      read(f, "database", file.database);
      read(f, "dump_dir_path", file.dump_dir_path);
      read(f, "origin_location_path", file.origin_location_path);
      files.push_back(std::move(file));
    });
    read_objects(o, "tables", [this](const Object& t) {
      Table table;
      read(t, "database", table.database);
      read(t, "table", table.table);
      tables.push_back(std::move(table));
    });
  });
}

// ms starts at 0, and that is what is returned when object_get leaves it unset, for example when
// extended_attrs lacks the key.
std::int64_t HBase_Backup_Set::wal_max_ms_timestamp() const
{
  long long ms = 0;
  json_spirit::object_get(extended_attrs, "hbase_wal_max_ms_timestamp", ms);
  return ms;
}

void HBase_Backup_Set::dump(Object& out) const
{
  Backup_Set::dump(out);
  // One object per snapshot table and one per incremental HFile, using the same keys that load
  // reads back.
  out["snapshot_tables"] = dump_all(snapshot_tables, [](const Snapshot_Table& t, Object& o) {
    o["hbase_namespace"] = t.hbase_namespace;
    o["tablename"] = t.tablename;
    o["snapshot"] = t.snapshot;
    o["snapshot_location_path"] = t.snapshot_location_path;
    o["snapshot_create_time"] = t.snapshot_create_time;
  });
  out["incr_hfiles"] = dump_all(incr_hfiles, [](const Incr_HFile& h, Object& o) {
    o["hbase_namespace"] = h.hbase_namespace;
    o["tablename"] = h.tablename;
    o["wal_bulk_output_path"] = h.wal_bulk_output_path;
    o["wal_start_time"] = h.wal_start_time;
    o["wal_end_time"] = h.wal_end_time;
  });
}

// Same order as the Hive load: base first, then snapshot_tables, then incr_hfiles, all inside one
// load_row.
bool HBase_Backup_Set::load(const Value& row)
{
  return load_row(row, "HBase_Backup_Set", [this](const Object& o) {
    load_base(o);
    read_objects(o, "snapshot_tables", [this](const Object& r) {
      Snapshot_Table t;
      read(r, "hbase_namespace", t.hbase_namespace);
      read(r, "tablename", t.tablename);
      read(r, "snapshot", t.snapshot);
      read(r, "snapshot_location_path", t.snapshot_location_path);
      read(r, "snapshot_create_time", t.snapshot_create_time);
      snapshot_tables.push_back(std::move(t));
    });
    read_objects(o, "incr_hfiles", [this](const Object& r) {
      Incr_HFile h;
      read(r, "hbase_namespace", h.hbase_namespace);
      read(r, "tablename", h.tablename);
      read(r, "wal_bulk_output_path", h.wal_bulk_output_path);
      read(r, "wal_start_time", h.wal_start_time);
      read(r, "wal_end_time", h.wal_end_time);
      incr_hfiles.push_back(std::move(h));
    });
  });
}
