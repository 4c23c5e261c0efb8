#ifndef HADOOP_JOB_HIVE_HIVE_RESTORE_ENTRIES_H
#define HADOOP_JOB_HIVE_HIVE_RESTORE_ENTRIES_H

// Which databases, and which of their tables, a Hive restore brings back:
// the restore source's entries turned into one selection per database. An
// empty table set selects the whole database. Names are kept in the lower
// case Hive stores them in. No renaming here: that is the restore
// executor's existing-database policy.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "hadoop/job/hadoop_restore_job_source.h"

namespace hive {
namespace restore {

struct Database_Entry {
  enum Type { FULL_DATABASE = 0, TABLE = 1 };

  Type type = FULL_DATABASE;   // the kind of the last entry naming it
  std::set<std::string> tables;
};

class Entries_Handler {
public:
  // Adds every usable entry, in order; bad ones are logged and passed over.
  // An entry with a "database" selects it whole (its "table" unread); else
  // "table" is split as "<database>[/<table>]". Does not clear first.
  void parse(const std::vector<Hadoop_Restore_Job_Source::Entry>& entries);

  std::map<std::string, Database_Entry> mapping_;
};

}  // namespace restore
}  // namespace hive

#endif
