#ifndef HADOOP_JOB_LAST_INSTANCE_H
#define HADOOP_JOB_LAST_INSTANCE_H

// What the previous backup of a resource left in the catalog: whether the
// next backup can be incremental, its channels, snapshots, incarnation and
// storage prefix.

#include <ace/Basic_Types.h>

#include <string>

namespace hadoop {

struct Last_Instance_Info {
  ACE_INT64 last_seq = 0;
  ACE_INT64 channels = 0;
  std::string incarnation;
  std::string last_uuid;
  bool online = false;  // the instance's "state" holds "online"
  bool snapshot = false;
  std::string backup_start_time;
  std::string uri;
};

// The previous instance of `minor_resource_id` in the pool: for source
// "Hive" or "HBase" (exact names) the catalog view "last_instance" of module
// "hive" or "hbase", for any other source the file backup's own lookup.
// Keys of the row fill the record; an absent key leaves its field. False
// (logged) when there is no row; `info` is then untouched.
bool get_last_instance_info(const std::string& source_name, const std::string& minor_resource_id,
                            const std::string& pool_uuid, int max_seconds_retry, Last_Instance_Info& info);

}  // namespace hadoop

#endif
