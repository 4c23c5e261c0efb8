// Which job subtypes make the HDFS backup's set incremental.

#include <gtest/gtest.h>

#include "hadoop/servant/hdfs/hdfs_backup_handler.h"

namespace {

// Checks subtype_is_incremental over a table of subtypes: only the exact lowercase "incremental"
// and "merge" give true, while "full", "differential", an empty subtype and a capitalized
// "Incremental" give false.
TEST(Backup_Subtype, IncrementalAndMergeRunsWriteIncrementalSets)
{
  struct Case {
    const char* subtype;
    bool incremental;
  } const cases[] = {
      {"full", false},  {"incremental", true}, {"merge", true},
      {"differential", false}, {"", false}, {"Incremental", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(subtype_is_incremental(c.subtype), c.incremental) << c.subtype;
}

}  // namespace
