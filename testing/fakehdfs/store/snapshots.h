#ifndef TESTING_FAKEHDFS_STORE_SNAPSHOTS_H
#define TESTING_FAKEHDFS_STORE_SNAPSHOTS_H

// Snapshottable directories and their snapshots. The index lives in
// "<cluster>/snapshots/index.json"; each snapshot is a frozen copy of the
// directory's data and attributes in "<cluster>/snapshots/<id>/{tree,meta}".

#include "testing/fakehdfs/store/json.h"
#include "testing/fakehdfs/store/layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fakehdfs {

struct Snapshot_Entry {
  std::string name;
  int64_t id = 0;
  int64_t mtime_ms = 0;
};

struct Snapshottable_Dir {
  std::string path;
  int64_t quota = 65536;
  std::vector<Snapshot_Entry> snapshots;  // creation order

  const Snapshot_Entry* find(const std::string& name) const;
};

struct Snapshot_Index {
  int64_t next_id = 1;
  std::vector<Snapshottable_Dir> dirs;

  const Snapshottable_Dir* find(const std::string& path) const;
  Snapshottable_Dir* find(const std::string& path);

  static Snapshot_Index from_json(const Json& j);
  Json to_json() const;
};

// A missing index file is an empty index.
bool load_snapshot_index(const Cluster_Layout& layout, Snapshot_Index& out);
// Replaces the index file and bumps the generation; the caller holds the lock.
bool save_snapshot_index(const Cluster_Layout& layout, const Snapshot_Index& index);

// Outcome of a snapshot operation: `ok`, or the Java exception class and
// message that the NameNode would report.
struct Snapshot_Result {
  bool ok = true;
  std::string exception;  // simple class name, e.g. "SnapshotException"
  std::string message;
  std::string snapshot_path;  // create only: "<dir>/.snapshot/<name>"
};

// Each operation takes the cluster lock itself.
Snapshot_Result allow_snapshot(const Cluster_Layout& layout, const std::string& dir);
Snapshot_Result disallow_snapshot(const Cluster_Layout& layout, const std::string& dir);
Snapshot_Result create_snapshot(const Cluster_Layout& layout, const std::string& dir,
                                const std::string& name, int64_t now_ms);
Snapshot_Result delete_snapshot(const Cluster_Layout& layout, const std::string& dir,
                                const std::string& name);

// Path of a snapshot as HDFS names it.
std::string snapshot_path(const std::string& dir, const std::string& name);

}  // namespace fakehdfs

#endif
