#ifndef HADOOP_JOB_UTILS_H
#define HADOOP_JOB_UTILS_H

// Catalog records of Hive and HBase backup sets from the metadata that the
// backup servant returned (see host/file_backup/file_catalog.h for the keys
// and fields): the set's fields, its one storage entry, and one piece of
// size 0 per data and catalog file the writer produced. False (logged) only
// when "seq" or "channels" does not fit the record's 32-bit fields.

#include <cstdint>
#include <string>
#include <vector>

#include "backup_set/backup_set.h"
#include "host/json/value.h"

bool build_hive_catalog(const json_spirit::Object& meta, Hive_Backup_Set& set);
bool build_hbase_catalog(const json_spirit::Object& meta, HBase_Backup_Set& set);

// Catalog reads of the restore side. Each returns false after its own log
// line; outputs are written only on success unless said otherwise.

// The rows of view `view` of `module` for {"uuid": uuid} (an array), as
// received. Empty uuid, module or view: internal check, no query.
bool get_hadoop_backup_sets(const char* uuid, const char* module, const char* view, int max_seconds_retry,
                            json_spirit::Array& rows);

// The incarnation view for {"minor_resource_id", "pool_uuid", "seq"}: its
// "seq" into `incarnation` and "channels" into `channels` when present, its
// "uri" (required) into `uri`.
bool get_hadoop_incarnation(const char* module, const char* view, const std::string& minor_resource_id,
                            const std::string& pool_uuid, std::int64_t seq, int max_seconds_retry,
                            std::uint32_t& incarnation, std::uint32_t& channels, std::string& uri);

// The same answer read from the full set `full_set_uuid` itself (the
// "incarnation" a committed set names): its "seq", "channels" and "uri".
// A restore by catalog id asks this way, since several full sets of one
// minor resource and pool all have seq 1 and the view answers for the
// newest of them.
bool get_full_set_incarnation(const std::string& full_set_uuid, int max_seconds_retry, std::uint32_t& incarnation,
                              std::uint32_t& channels, std::string& uri);

// Hive dump files of `database` in set `set_uuid` (view "hive"/"backup_file"):
// the rows; the rows read as records and appended (earlier records stay,
// records before a bad row too); or the first record.
bool get_hive_backup_file(const std::string& set_uuid, const std::string& database, int retry_count,
                          int max_seconds_retry, json_spirit::Array& rows);
bool get_hive_backup_file(const std::string& set_uuid, const std::string& database, int retry_count,
                          int max_seconds_retry, std::vector<Hive_Backup_Set::Hive_Backup_File>& files);
bool get_hive_backup_file(const std::string& set_uuid, const std::string& database, int retry_count,
                          int max_seconds_retry, Hive_Backup_Set::Hive_Backup_File& file);

// Exported snapshot tables of `hbase_namespace` (and `table` when not empty)
// in set `set_uuid` (view "hbase"/"snapshot_table"): all of them (the vector
// replaced), or the first one (read straight into `table_out`).
bool get_hbase_snapshot_tables(const std::string& set_uuid, const std::string& hbase_namespace,
                               const std::string& table, int max_seconds_retry,
                               std::vector<HBase_Backup_Set::Snapshot_Table>& tables);
bool get_hbase_snapshot_table(const std::string& set_uuid, const std::string& hbase_namespace,
                              const std::string& table, int retry_count, int max_seconds_retry,
                              HBase_Backup_Set::Snapshot_Table& table_out);

#endif
