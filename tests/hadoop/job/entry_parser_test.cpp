/*
 * Table-driven tests of the backup and restore entry parsers. Each returns 2 when it finds a
 * database, 1 when it finds none and 0 when it refuses the entry. They check which segment holds
 * the database, percent-decoding, refused dot segments and bad escapes, and the log line of each
 * failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "hadoop/job/entry_parser.h"
#include "tests/support/log_capture.h"

namespace {

// One parser call: the entry, which parser runs, and the expected result and outputs.
struct Entry_Case {
  const char* entry;
  bool backup;  // parse_backup_entry, else parse_restore_entry
  // 2 means a database was found, 1 means none was named, 0 means the entry was refused.
  int result;
  const char* database;
  const char* table;
};

// Backup entries name the database in the third segment, restore entries in
// the first; empty segments do not count.
const Entry_Case entry_cases[] = {
    {"hive://cluster-1", true, 1, "", ""},
    {"hive://cluster-1/sales", true, 2, "sales", ""},
    {"hive://cluster-1/sales/orders", true, 2, "sales", "orders"},
    {"hive://cluster-1/sales/orders/extra", true, 2, "sales", "orders"},
    {"hbase://cluster-1//ns1/t%201", true, 2, "ns1", "t 1"},
    {"sales", false, 2, "sales", ""},
    {"/sales/orders", false, 2, "sales", "orders"},
    {"/", false, 1, "", ""},
    {"bad%zzentry", false, 0, "", ""},
    {"/sales/%2e%2e", false, 0, "", ""},
    {"/sales/a%2F..%2F..", false, 0, "", ""},
    {"hive://cluster-1/./orders", true, 0, "", ""},
};

TEST(Entry_Parser, SegmentsByForm)
{
  for (const Entry_Case& c : entry_cases) {
    // Starting from "stale" shows that every call in the table resets both outputs, even when it
    // refuses the entry.
    std::string database = "stale", table = "stale";
    int const r = c.backup ? hadoop::parse_backup_entry(c.entry, database, table)
                           : hadoop::parse_restore_entry(c.entry, database, table);
    EXPECT_EQ(r, c.result) << c.entry;
    EXPECT_EQ(database, c.database) << c.entry;
    EXPECT_EQ(table, c.table) << c.entry;
  }
}

TEST(Entry_Parser, LogLinesOfTheFailures)
{
  std::string database = "stale", table = "stale";
  test_support::Log_Capture log;
  EXPECT_EQ(hadoop::parse_restore_entry("", database, table), 0);
  EXPECT_EQ(database, "stale");  // an empty entry is refused before anything is cleared
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "entry is empty")) << log.text();
  EXPECT_EQ(hadoop::parse_restore_entry("a%00b", database, table), 0);
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to parse entry URI 'a%00b'.")) << log.text();
  // A backup entry with only a cluster segment is not an error: it returns 1 and logs only at
  // debug level.
  EXPECT_EQ(hadoop::parse_backup_entry("hive://c", database, table), 1);
  EXPECT_TRUE(log.contains(LM_DEBUG, "No database name in entry.")) << log.text();
}

}  // namespace
