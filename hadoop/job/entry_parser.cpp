#include "hadoop/job/entry_parser.h"

#include <ace/Log_Msg.h>

#include <vector>

#include "host/util/uri.h"
#include "lumo/check.h"

namespace hadoop {

namespace {

// A database or table name becomes one segment of a path in the backup set
// (the restore's selection, the dump layout): "..", "." or a decoded '/'
// would name another directory than the entry reads as.
bool plain_segment(const std::string& segment)
{
  return segment != "." && segment != ".." && segment.find('/') == std::string::npos;
}

}  // namespace

int parse_entry(const std::string& entry, std::size_t database_index, std::size_t table_index,
                std::string& database, std::string& table)
{
  LUMO_CHECK_NOT_EMPTY(entry, 0);
  database.clear();
  table.clear();
  URI uri;
  if (!uri.path(entry, true)) {
    ACE_ERROR((LM_ERROR, "Failed to parse entry URI '%s'.\n", entry.c_str()));
    return 0;
  }
  std::vector<std::string> segments;
  if (!uri.path_segments(segments, false)) {
    ACE_ERROR((LM_ERROR, "Failed to segment URI '%s'.\n", entry.c_str()));
    return 0;
  }
  if (database_index >= segments.size()) {
    ACE_DEBUG((LM_DEBUG, "No database name in entry.\n"));
    return 1;
  }
  database = segments[database_index];
  if (table_index < segments.size())
    table = segments[table_index];
  if (!plain_segment(database) || !plain_segment(table)) {
    ACE_ERROR((LM_ERROR, "Entry '%s' names a database or table that is not a plain name.\n", entry.c_str()));
    database.clear();
    table.clear();
    return 0;
  }
  return 2;
}

int parse_backup_entry(const std::string& entry, std::string& database, std::string& table)
{
  return parse_entry(entry, 2, 3, database, table);
}

int parse_restore_entry(const std::string& entry, std::string& database, std::string& table)
{
  return parse_entry(entry, 0, 1, database, table);
}

}  // namespace hadoop
