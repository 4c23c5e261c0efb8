#ifndef HADOOP_SERVANT_HDFS_HDFS_SNAPSHOT_MANAGER_H
#define HADOOP_SERVANT_HDFS_HDFS_SNAPSHOT_MANAGER_H

// Gives one HDFS backup a consistent view: takes one snapshot of every
// snapshottable directory that concerns the backup's entries, translates
// live paths into their snapshot paths while the writer reads, and removes
// the snapshots afterwards (again on destruction for those whose removal
// failed). Talks to the active NameNode over WebHDFS and JMX only.
//
// convert() is called from the writer's channel threads at once; the record
// list does not change while the writer runs (creation ends before it
// starts, removal begins after it returns), so no lock is taken.

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hadoop/common/cluster_info.h"
#include "hadoop/common/hdfs_manager.h"
#include "hadoop/common/jmx_namenode_client.h"

class HDFS_Snapshot_Manager {
public:
  struct Snapshot_Record {
    std::string origin_dir_path;    // the snapshottable directory as the NameNode names it
    std::string name;               // the snapshot's name
    std::string snapshot_dir_path;  // the snapshot root WebHDFS returned
  };

  HDFS_Snapshot_Manager();
  ~HDFS_Snapshot_Manager();

  HDFS_Snapshot_Manager(const HDFS_Snapshot_Manager&) = delete;
  HDFS_Snapshot_Manager& operator=(const HDFS_Snapshot_Manager&) = delete;

  // Binds the WebHDFS and JMX clients to the active NameNode.
  bool init(const Cluster_Info& cluster);
  // Adds to `dirs` every snapshottable directory that lies in, is, or
  // contains one of `entries` (component-wise). True also when none did.
  bool get_snapshottable_dirs(const std::vector<std::string>& entries, std::set<std::string>& dirs);
  // Removes the snapshots of `dirs` named "<prefix>_<YYYYmmdd_HHMMSS>": ones
  // an earlier run with the same prefix (the definition) took and never
  // removed, because its servant died. Each is named in a warning first; a
  // failed removal is logged and leaves the snapshot. True when none is left.
  bool remove_leftovers(const std::string& snap_name_prefix, const std::set<std::string>& dirs);
  // One snapshot "<prefix>_<YYYYmmdd_HHMMSS>" of each directory, in order;
  // stops at the first failure, keeping what was made. True when at least
  // one snapshot is recorded.
  bool create_snapshot(const std::string& snap_name_prefix, const std::set<std::string>& snapshottable_dirs);
  // Tries to remove every recorded snapshot once; true when none is left.
  bool delete_snapshot();
  // The snapshot path of `path`, or empty when no snapshot covers it.
  void convert(const std::string& path, std::string& snap_path) const;
  // The record of the snapshot that covers `path` (the one convert uses),
  // or null. It lives as long as the manager.
  const Snapshot_Record* covering(const std::string& path) const;

  const std::list<Snapshot_Record>& records() const { return snap_records_; }

private:
  // After a NameNode failover the bound NameNode refuses the removals:
  // rebinds the WebHDFS client to whichever NameNode is active now.
  bool rebind_to_active();

  HDFS_Manager hdfs_mgr_;
  JMX_NameNode_Client jmx_cli_;
  std::list<Snapshot_Record> snap_records_;
  json_spirit::Object cluster_record_;  // the NameNodes, to find the active one again
};

typedef std::shared_ptr<HDFS_Snapshot_Manager> HDFS_Snapshot_Manager_var;

#endif
