#ifndef HADOOP_JOB_UTILS_H
#define HADOOP_JOB_UTILS_H

// Catalog records of Hive and HBase backup sets from the metadata that the
// backup servant returned (see host/file_backup/file_catalog.h for the keys
// and fields): the set's fields, its one storage entry, and one piece of
// size 0 per data and catalog file the writer produced. False (logged) only
// when "seq" or "channels" does not fit the record's 32-bit fields.

#include "backup_set/backup_set.h"
#include "host/json/value.h"

bool build_hive_catalog(const json_spirit::Object& meta, Hive_Backup_Set& set);
bool build_hbase_catalog(const json_spirit::Object& meta, HBase_Backup_Set& set);

#endif
