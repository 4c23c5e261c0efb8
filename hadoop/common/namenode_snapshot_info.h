#ifndef HADOOP_COMMON_NAMENODE_SNAPSHOT_INFO_H
#define HADOOP_COMMON_NAMENODE_SNAPSHOT_INFO_H

// The NameNode's "SnapshotInfo" JMX bean as a record: the snapshottable
// directories and the snapshots that exist.

#include <cstdint>
#include <string>
#include <vector>

#include "host/json/value.h"

struct NameNode_Snapshot_Info {
  // One element of "SnapshottableDirectories".
  struct Snapshottable_Dir {
    std::int64_t modification_time = 0;  // "modificationTime", milliseconds
    std::string path;                    // "path"
    int snapshot_number = 0;             // "snapshotNumber"
    int snapshot_quota = 0;              // "snapshotQuota"
  };

  // One element of "Snapshots".
  struct Snapshot {
    std::int64_t modification_time = 0;  // "modificationTime", milliseconds
    std::string dir;                     // "snapshotDirectory": <dir>/.snapshot/<name>
    std::string id;                      // "snapshotID"
  };

  std::vector<Snapshottable_Dir> snapshottable_dirs;
  std::vector<Snapshot> snapshots;

  // Replaces both lists with the bean's. Both arrays and every key of their
  // object elements are required; elements that are not objects are
  // skipped. Throws std::exception on a missing or mistyped key, leaving
  // what was read before it.
  void extract(const json_spirit::Object& bean);
};

#endif
