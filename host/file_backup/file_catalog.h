#ifndef HOST_FILE_BACKUP_FILE_CATALOG_H
#define HOST_FILE_BACKUP_FILE_CATALOG_H

// Catalog records of a backup set from the metadata document that the
// backup-set writer completed ("seq", "channels", "hash_algorithm", sizes)
// and that the job side filled before the run (identity, resource, pool,
// "type", "uri"):
//
//   key                     field                 key                    field
//   "uuid"                  uuid and set_uuid     "source_size"          source_size
//   "name"                  name                  "backup_set_size"      backup_set_size
//   "definition_uuid"       definition_uuid       "uri"                  uri
//   "uid"                   uid                   "host"                 host
//   "host_uuid"             host_uuid             "seq"                  seq
//   "resource_uuid"         resource_uuid         "channels"             channels
//   "minor_resource_id"     minor_resource_id     "hash_algorithm"       hash_algorithm
//   "minor_resource_name"   minor_resource_name   "pool_type"            pool_type
//   "agent"                 agent                 "multidevice"          multidevice
//   "type"                  type                  "encryption"           encryption
//   "pool_uuid", "backup_set_storage_size": the set's one storage entry.
//
// Absent keys leave the record's values. "seq" and "channels" must fit the
// record's 32-bit fields: a value that does not (negative, too large, not an
// integer) fails the whole fill with a log line, since a cut number would
// name files the writer never produced. So does a channel count above the
// writer's limit (256): no such set was written.

#include "backup_set/backup_set.h"
#include "host/json/value.h"

namespace file_backup {

// The fields and the storage entry; false (logged) as said above.
bool fill_backup_set(const json_spirit::Object& meta, Backup_Set& set);

// fill_backup_set, then one piece of size 0 per file of the set, named as
// the writer names them (MTF::set_file_names with the minor resource id).
bool build_file_catalog(const json_spirit::Object& meta, File_Backup_Set& set);

}  // namespace file_backup

#endif
