#ifndef HADOOP_JOB_HBASE_HBASE_BACKUP_RUN_H
#define HADOOP_JOB_HBASE_HBASE_BACKUP_RUN_H

// The HBase branch of a backup run, as the backup executor drives it:
// prepare (WAL collection and roll, then the full export or the
// incremental replay) before "hadoop.backup", commit the HBase set after
// it, and remove the export directories when the executor goes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hadoop/job/backup_set_commit.h"
#include "hadoop/job/hbase/backup_entries_handler.h"
#include "host/json/value.h"

namespace hbase {
namespace backup {

// What preparing a run leaves for the rest of it.
struct Prepared_Run {
  // The run's kind: starts as the definition's (after the executor's own
  // switch to full) and becomes full when the WALs could not be collected
  // or rolled, or the replay failed; the set is then committed as full.
  bool full = true;
  // Milliseconds: the next incremental run's replay window starts here.
  std::int64_t wal_ms_timestamp = 0;
  // The HDFS directories "hadoop.backup" backs up.
  std::vector<std::string> entries;
  // Kept for the commit and the clean-up; set once preparation got so far.
  std::unique_ptr<Entries_Handler> handler;
};

// Prepares the run: the connection record, the WALs of the region servers
// ("/hbase/oldWALs", rolled with the options' flush flag), the WAL
// timestamp (the activity's `start_time` seconds x 1000 when none was
// found), then the export or the replay. An incremental run whose WALs
// could not be collected or rolled, or whose replay failed, raises
// FAILED_TO_REPLAY_WAL and exports the whole selection instead. False
// (logged) when the run cannot go on.
bool prepare_backup(const Entries_Param& param, std::int64_t start_time, Prepared_Run& run);

// Commits the HBase set of a run from the servant's metadata: the exported
// snapshots, the replayed HFile directories and the WAL timestamp
// ("hbase_wal_max_ms_timestamp" of its extended attributes). `facts.full`
// must be the run's final kind. False when there is no handler (logged)
// or the catalog refused it (no line of its own).
bool commit_hbase_backup_set(const json_spirit::Object& meta, const hadoop::Backup_Run_Facts& facts,
                             const Prepared_Run& run);

// Removes the run's export directories (the handler raises an alert per
// directory it could not remove). False when one was left; the executor
// then raises FAILED_TO_CLEAN_UP_RESIDUAL_FILES. True without a handler.
bool delete_residual_files(Prepared_Run& run);

}  // namespace backup
}  // namespace hbase

#endif
