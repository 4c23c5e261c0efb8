#ifndef HADOOP_JOB_BACKUP_SET_COMMIT_H
#define HADOOP_JOB_BACKUP_SET_COMMIT_H

// The last step of a backup run: the set the servant wrote goes into the
// backup server's catalog. The backup executor supplies what only the run
// knows (Backup_Run_Facts); the record's other fields come from the
// servant's metadata.

#include <cstdint>
#include <string>

#include "backup_set/backup_set.h"
#include "host/json/value.h"

namespace hadoop {

struct Backup_Run_Facts {
  bool full = true;               // the run's final subtype is FULL
  std::string activity_id;        // the job activity id: a full set's own id
  std::string incarnation;        // of the previous instance
  std::string last_uuid;          // of the previous instance
  std::int64_t start_time = 0;    // the activity's start, seconds
  int max_seconds_retry = 600;    // the definition's retry budget
};

// The incarnation chain and the run's times: a full set's incarnation is
// the activity id and it has no parent; any other set carries the previous
// instance's incarnation and lists the previous set as its parent. The end
// time is now.
void stamp_backup_set(Backup_Set& set, const Backup_Run_Facts& run);

// Commits `set` (online) with the run's retry budget; false, with no line
// of its own, when the catalog did not store it (the HBase commit reports
// nothing more than the catalog operator did).
bool store_backup_set(const Backup_Set& set, const Backup_Run_Facts& run);

// store_backup_set, a refusal logged "Failed to write catalog to backupd.".
bool commit_backup_set(const Backup_Set& set, const Backup_Run_Facts& run);

// The HDFS set: built from `meta` by the file backup's builder, stamped,
// "snapshot" in its extended attributes, committed. False (logged) when it
// cannot be built or is refused.
bool commit_hdfs_set(const json_spirit::Object& meta, const Backup_Run_Facts& run, bool snapshot);

}  // namespace hadoop

#endif
