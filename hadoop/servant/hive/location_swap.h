#ifndef HADOOP_SERVANT_HIVE_LOCATION_SWAP_H
#define HADOOP_SERVANT_HIVE_LOCATION_SWAP_H

// Puts a restored database's data in place of the directory that REPL LOAD
// gave the database. The directory is only ever replaced when it is plainly
// the new database's own:
//   - a normalised absolute path ending in "/<lower-cased name>.db",
//   - not "/", and neither the location of "default" nor above it,
//   - and the database did not exist before this REPL LOAD.
// The swap renames the directory aside, moves the data in, and removes the
// aside copy only once the data is in; a failed move puts it back.

#include <string>

class HDFS_Manager;

namespace hive {

struct Location_Swap {
  std::string database;          // the source database, for messages
  std::string target_db_name;
  std::string location;          // where REPL LOAD put the database
  std::string default_location;  // the path of the "default" database
  bool existed_before = true;    // the target database was there already
};

// False, after a log line naming the rule, when `swap.location` may not be
// replaced.
bool location_replaceable(const Location_Swap& swap);

// Replaces `swap.location` by `source`; `aside_suffix` makes the name the
// old directory waits under. False after a log line; the location then
// holds what it held, unless putting it back failed too (logged).
bool swap_in_data(HDFS_Manager& mgr, const Location_Swap& swap, const std::string& source,
                  const std::string& aside_suffix);

}  // namespace hive

#endif
