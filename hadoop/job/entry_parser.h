#ifndef HADOOP_JOB_ENTRY_PARSER_H
#define HADOOP_JOB_ENTRY_PARSER_H

// The database (or HBase namespace) and table an entry names. The entry is
// read as a URI path and split into its non-empty segments.

#include <cstddef>
#include <string>

namespace hadoop {

// Segment `database_index` into `database` and, when there is one, segment
// `table_index` into `table`. Both outputs are cleared first. 0 for an
// empty entry (internal check) or a path that cannot be read or split
// (logged); 1 when the path has no segment `database_index` (debug line);
// 2 with the database set, the table possibly empty.
int parse_entry(const std::string& entry, std::size_t database_index, std::size_t table_index,
                std::string& database, std::string& table);

// Backup entries name the database in segment 2 and the table in 3.
int parse_backup_entry(const std::string& entry, std::string& database, std::string& table);

// Restore entries name them in segments 0 and 1.
int parse_restore_entry(const std::string& entry, std::string& database, std::string& table);

}  // namespace hadoop

#endif
