#ifndef HADOOP_JOB_HIVE_HIVE_BACKUP_SET_COMMIT_H
#define HADOOP_JOB_HIVE_HIVE_BACKUP_SET_COMMIT_H

// The catalog record of a Hive backup run: the set the servant wrote, plus
// what the dumps found, so that a restore can find each database's dump and
// location again (the "backup_file" view).

#include "backup_set/backup_set.h"
#include "hadoop/job/backup_set_commit.h"
#include "hadoop/job/hive/hive_backup_entries_handler.h"
#include "host/json/value.h"

namespace hive {

// Per result, in order and whatever its success: one dump file (database,
// dump directory, location) and one table row per table, or one row with
// an empty table name when it has none.
void add_dump_results(Hive_Backup_Set& set, const Repl_Dump_Results& results);

}  // namespace hive

namespace hadoop {

// The Hive set from `meta` (build_hive_catalog), its dump files and tables,
// stamped with the run, "snapshot" and "hadoop_component" "hive" in its
// extended attributes, committed. False (logged "Failed to build Hive
// catalog." or by the commit) when it cannot be built or is refused.
bool commit_hive_set(const json_spirit::Object& meta, const Backup_Run_Facts& run, bool snapshot,
                     const hive::Repl_Dump_Results& results);

}  // namespace hadoop

#endif
