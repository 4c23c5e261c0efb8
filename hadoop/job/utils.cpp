/*
 * Builds Hive and HBase catalog records from backup metadata, and reads the restore side's catalog
 * views into rows or typed records. Every view read goes through a Catalog_Operator built with the
 * caller's retry settings. The answer's JSON shape (array or object) is checked before any output
 * is written. Rows become records through the shared append_records, or through read_incarnation
 * for the incarnation answers. Each failure is logged where it is found and turned into false, so
 * callers only test the result.
 */
#include "hadoop/job/utils.h"

#include <cstdint>
#include <string>
#include <vector>

#include <ace/Log_Msg.h>

#include <stdexcept>

#include "host/catalog/catalog_operator.h"
#include "host/file_backup/backupd_lookups.h"
#include "host/file_backup/file_catalog.h"
#include "host/mtf/mtf_name.h"
#include "json_spirit/extract.h"
#include "json_spirit/filter.h"
#include "lumo/check.h"

namespace {

// The names of a set's pieces: per channel index its data file, then its
// catalog file, as the writer named them.
void get_hadoop_sources(const std::string& minor_resource_id, std::uint32_t seq, std::uint32_t channels,
                        std::vector<std::string>& files)
{
  MTF::set_file_names(minor_resource_id, seq, channels, files);
}

// Shared by both set kinds through their Backup_Set base. The set is filled from the metadata
// first, because the piece names depend on the minor_resource_id, seq and channels that
// fill_backup_set writes.
bool build_catalog(const json_spirit::Object& meta, Backup_Set& set)
{
  // A metadata failure returns before any piece is added.
  if (!file_backup::fill_backup_set(meta, set))
    return false;
  std::vector<std::string> files;
  get_hadoop_sources(set.minor_resource_id, set.seq, set.channels, files);
  // Every piece is recorded with size 0. For example, channels = 2 gives four pieces: data and
  // catalog for channel 0, then for channel 1.
  for (const std::string& f : files)
    set.add_piece(f, 0);
  return true;
}

}  // namespace

// Both builders forward to build_catalog, so a Hive set and an HBase set get the same fields and
// pieces.
bool build_hive_catalog(const json_spirit::Object& meta, Hive_Backup_Set& set)
{
  return build_catalog(meta, set);
}

bool build_hbase_catalog(const json_spirit::Object& meta, HBase_Backup_Set& set)
{
  return build_catalog(meta, set);
}

namespace {

// A Hive backup-file row: three required strings.
void read_hive_file(const json_spirit::Object& row, Hive_Backup_Set::Hive_Backup_File& file)
{
  // extract_or_throw throws when a key cannot be read. append_records catches that and turns it
  // into a logged false.
  json_spirit::extract_or_throw(row)("database", file.database)("dump_dir_path", file.dump_dir_path)(
      "origin_location_path", file.origin_location_path);
}

// A snapshot-table row: five required strings.
void read_snapshot_table(const json_spirit::Object& row, HBase_Backup_Set::Snapshot_Table& table)
{
  // A throw here reaches the catch in append_records or in get_hbase_snapshot_table. Neither lets
  // it leave the file.
  json_spirit::extract_or_throw(row)("namespace", table.hbase_namespace)("tablename", table.tablename)(
      "snapshot", table.snapshot)("snapshot_location_path", table.snapshot_location_path)(
      "snapshot_create_time", table.snapshot_create_time);
}

// The array answer of a view into `rows`. A failed read is logged with
// `failure`, a format taking `id`; another kind of answer fails the check.
bool read_array_view(Catalog_Operator&& op, const char* module, const char* view, const json_spirit::Object& params,
                     const char* failure, const char* id, json_spirit::Array& rows)
{
  json_spirit::Value result;
  if (!op.get_view(module, view, params, &result)) {
    // `failure` is a printf-style format that receives exactly one %s, the id.
    ACE_ERROR((LM_ERROR, failure, id));
    return false;
  }
  if (result.type() != json_spirit::array_type) {
    // __LINE__ tells apart the otherwise alike shape-check messages in this file.
    ACE_ERROR((LM_EMERGENCY, "Unexpected error in hadoop/job/utils:%d, result is not array!\n", __LINE__));
    return false;
  }
  // `rows` is replaced wholesale by the answer's array. On any earlier return it is left as it
  // was.
  rows = std::move(result.get_array());
  return true;
}

// Shared by both HBase readers, so a parse failure logs the same text whichever reader saw it.
const char* const SNAPSHOT_TABLE_UNREADABLE = "Failed to parse HBase snapshot table: %s.\n";

// Appends each object row, read by `read`, to `out`; false (logged with
// `failure`, a format taking the reason) at the first row that cannot be
// read, the rows before it appended.
template <typename Record, typename Read>
bool append_records(const json_spirit::Array& rows, Read read, std::vector<Record>& out, const char* failure)
{
  try {
    for (const json_spirit::Object& row : rows | json_spirit::get_obj) {
      Record record;
      // A record is pushed only after `read` returned. A row that throws therefore never leaves a
      // half-read record in `out`.
      read(row, record);
      out.push_back(std::move(record));
    }
  } catch (const std::exception& e) {
    // Records appended before the failing row stay in `out`.
    ACE_ERROR((LM_ERROR, failure, e.what()));
    return false;
  }
  return true;
}

// The non-empty array of snapshot-table rows of one namespace.
bool read_snapshot_rows(const std::string& set_uuid, const std::string& hbase_namespace, const std::string& table,
                        int retry_count, int max_seconds_retry, json_spirit::Value& result)
{
  // An empty namespace fails the check before any query is sent.
  LUMO_CHECK_NOT_EMPTY(hbase_namespace, false);
  json_spirit::Object params{{"set_uuid", set_uuid}, {"namespace", hbase_namespace}};
  // tablename goes into the query only when given. Otherwise the query carries just the set and
  // the namespace.
  if (!table.empty())
    params["tablename"] = table;
  if (!Catalog_Operator(retry_count, max_seconds_retry).get_view("hbase", "snapshot_table", params, &result)) {
    ACE_ERROR((LM_ERROR, "Failed to get HBase backup file '%s'.\n", set_uuid.c_str()));
    return false;
  }
  if (result.type() != json_spirit::array_type) {
    ACE_ERROR((LM_EMERGENCY, "Unexpected error in hadoop/job/utils:%d, val is not array!\n", __LINE__));
    return false;
  }
  const json_spirit::Array& results = result.get_array();
  // An empty array counts as failure here, so get_hbase_snapshot_table can take front() without a
  // further check.
  LUMO_CHECK_NOT_EMPTY(results, false);
  return true;
}

// What the incarnation view answers, from its answer or from the full set
// itself: "seq" (the incarnation) and "channels" when present, "uri"
// required.
bool read_incarnation(json_spirit::Object& row, std::uint32_t& incarnation, std::uint32_t& channels,
                      std::string& uri_out)
{
  // The uri is checked before anything is written, so a missing uri leaves all three outputs
  // unchanged.
  std::string* uri = json_spirit::object_get_str(row, "uri");
  LUMO_CHECK_NOT_NULL(uri, false);
  unsigned int n = 0;
  // An absent seq or channels leaves the caller's value in place. n is reused for channels, but it
  // is copied out only when that read succeeds.
  if (json_spirit::object_get(row, "seq", n))
    incarnation = n;
  if (json_spirit::object_get(row, "channels", n))
    channels = n;
  // Moving the uri out of the row is why the row is non-const. Every caller passes a local answer
  // that is discarded afterwards.
  uri_out = std::move(*uri);
  return true;
}

}  // namespace

bool get_hadoop_backup_sets(const char* uuid, const char* module, const char* view, int max_seconds_retry,
                            json_spirit::Array& rows)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(uuid, false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(module, false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(view, false);
  // The set listing always passes -1 as retry_count, while the Hive and snapshot-table single
  // reads take the caller's value.
  return read_array_view(Catalog_Operator(-1, max_seconds_retry), module, view, json_spirit::Object{{"uuid", uuid}},
                         "Failed to get backup sets of catalog '%s'.\n", uuid, rows);
}

bool get_hadoop_incarnation(const char* module, const char* view, const std::string& minor_resource_id,
                            const std::string& pool_uuid, std::int64_t seq, int max_seconds_retry,
                            std::uint32_t& incarnation, std::uint32_t& channels, std::string& uri)
{
  // seq goes into the query as 64 bits, while the answer's seq is read into an unsigned int and
  // stored in 32 bits.
  json_spirit::Object params{{"minor_resource_id", minor_resource_id}, {"pool_uuid", pool_uuid}, {"seq", seq}};
  json_spirit::Value result;
  if (!Catalog_Operator(-1, max_seconds_retry).get_view(module, view, params, &result))
    return false;
  if (result.type() != json_spirit::obj_type) {
    ACE_ERROR((LM_EMERGENCY, "Unexpected error in hadoop/job/utils:%d, data is not object!\n", __LINE__));
    return false;
  }
  // read_incarnation moves the uri out of this local answer.
  return read_incarnation(result.get_obj(), incarnation, channels, uri);
}

bool get_full_set_incarnation(const std::string& full_set_uuid, int max_seconds_retry, std::uint32_t& incarnation,
                              std::uint32_t& channels, std::string& uri)
{
  json_spirit::Object full;
  // && short-circuits: when the set cannot be fetched, nothing is parsed and the outputs stay
  // untouched.
  return file_backup::get_backup_set(full_set_uuid, full, max_seconds_retry) &&
         read_incarnation(full, incarnation, channels, uri);
}

bool get_hive_backup_file(const std::string& set_uuid, const std::string& database, int retry_count,
                          int max_seconds_retry, json_spirit::Array& rows)
{
  // set_uuid is the id that fills the failure format's %s.
  return read_array_view(Catalog_Operator(retry_count, max_seconds_retry), "hive", "backup_file",
                         json_spirit::Object{{"set_uuid", set_uuid}, {"database", database}},
                         "Failed to get hive backup file '%s'.\n", set_uuid.c_str(), rows);
}

bool get_hive_backup_file(const std::string& set_uuid, const std::string& database, int retry_count,
                          int max_seconds_retry, std::vector<Hive_Backup_Set::Hive_Backup_File>& files)
{
  json_spirit::Array rows;
  // `files` is not cleared, so records from earlier calls stay ahead of the new ones.
  if (!get_hive_backup_file(set_uuid, database, retry_count, max_seconds_retry, rows))
    return false;
  return append_records(rows, read_hive_file, files, "Failed to parse Hive backup file: %s.\n");
}

bool get_hive_backup_file(const std::string& set_uuid, const std::string& database, int retry_count,
                          int max_seconds_retry, Hive_Backup_Set::Hive_Backup_File& file)
{
  std::vector<Hive_Backup_Set::Hive_Backup_File> files;
  if (!get_hive_backup_file(set_uuid, database, retry_count, max_seconds_retry, files))
    return false;
  // A view with no rows gives an empty vector, which fails here instead of returning a default
  // file.
  LUMO_CHECK_NOT_EMPTY(files, false);
  // Every row was already read and checked by append_records, so a bad later row fails the call
  // even though only the first record is kept.
  file = std::move(files.front());
  return true;
}

bool get_hbase_snapshot_tables(const std::string& set_uuid, const std::string& hbase_namespace,
                               const std::string& table, int max_seconds_retry,
                               std::vector<HBase_Backup_Set::Snapshot_Table>& tables)
{
  json_spirit::Value result;
  if (!read_snapshot_rows(set_uuid, hbase_namespace, table, -1, max_seconds_retry, result))
    return false;
  // Cleared before filling, so after a parse failure `tables` holds only the rows before the bad
  // one. The reserve uses the already-known row count.
  tables.clear();
  tables.reserve(result.get_array().size());
  return append_records(result.get_array(), read_snapshot_table, tables, SNAPSHOT_TABLE_UNREADABLE);
}

bool get_hbase_snapshot_table(const std::string& set_uuid, const std::string& hbase_namespace,
                              const std::string& table, int retry_count, int max_seconds_retry,
                              HBase_Backup_Set::Snapshot_Table& table_out)
{
  json_spirit::Value result;
  if (!read_snapshot_rows(set_uuid, hbase_namespace, table, retry_count, max_seconds_retry, result))
    return false;
  // read_snapshot_rows has already rejected an empty array, so front() has an element.
  const json_spirit::Value& first = result.get_array().front();
  // Only the first row is shape-checked and read; later rows are not looked at, unlike in the
  // vector reader.
  if (first.type() != json_spirit::obj_type) {
    ACE_ERROR((LM_EMERGENCY, "Unexpected error in hadoop/job/utils:%d, result is not object!\n", __LINE__));
    return false;
  }
  try {
    // Reading straight into table_out means a throw partway may leave some of its fields already
    // written.
    read_snapshot_table(first.get_obj(), table_out);
  } catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, SNAPSHOT_TABLE_UNREADABLE, e.what()));
    return false;
  }
  return true;
}
