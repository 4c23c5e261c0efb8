// The "SnapshotInfo" bean as a record.

#include <gtest/gtest.h>

#include <stdexcept>

#include "hadoop/common/namenode_snapshot_info.h"
#include "host/json/json_text.h"

using json_spirit::Value;

namespace {

Value parse(const char* text)
{
  // Throws with the JSON text as the message, so a malformed literal in a test fails loudly.
  Value v;
  if (!loads_json(text, v))
    throw std::runtime_error(text);
  return v;
}

TEST(NameNode_Snapshot_Info, ReadsObjectsAndSkipsOtherElements)
{
  Value bean = parse(R"({
    "SnapshottableDirectories": [
      {"modificationTime": 1700000000123, "path": "/data", "snapshotNumber": 2, "snapshotQuota": 65536,
       "permission": "755", "owner": "hdfs", "group": "supergroup"},
      "not an object",
      {"modificationTime": 5, "path": "/logs", "snapshotNumber": 0, "snapshotQuota": 1}],
    "Snapshots": [
      null,
      {"modificationTime": 1700000000456, "snapshotDirectory": "/data/.snapshot/s1", "snapshotID": "s1"}]})");
  NameNode_Snapshot_Info info;
  // The vector is pre-sized to three so the test can show that extract replaces it: the null
  // element is skipped, and exactly one snapshot remains.
  info.snapshots.resize(3);
  info.extract(bean.get_obj());
  // The "not an object" string element is skipped, leaving the two directory objects in file
  // order.
  ASSERT_EQ(info.snapshottable_dirs.size(), 2u);
  EXPECT_EQ(info.snapshottable_dirs[0].modification_time, 1700000000123);
  EXPECT_EQ(info.snapshottable_dirs[0].path, "/data");
  EXPECT_EQ(info.snapshottable_dirs[0].snapshot_number, 2);
  EXPECT_EQ(info.snapshottable_dirs[0].snapshot_quota, 65536);
  EXPECT_EQ(info.snapshottable_dirs[1].path, "/logs");
  ASSERT_EQ(info.snapshots.size(), 1u);
  EXPECT_EQ(info.snapshots[0].modification_time, 1700000000456);
  EXPECT_EQ(info.snapshots[0].dir, "/data/.snapshot/s1");
  EXPECT_EQ(info.snapshots[0].id, "s1");
}

TEST(NameNode_Snapshot_Info, MissingOrMistypedKeysThrowKeepingWhatWasRead)
{
  NameNode_Snapshot_Info info;
  // Throws when "SnapshottableDirectories" is missing, and also when it is an object rather than
  // an array.
  EXPECT_ANY_THROW(info.extract(parse(R"({"Snapshots": []})").get_obj()));
  EXPECT_ANY_THROW(info.extract(parse(R"({"SnapshottableDirectories": {}, "Snapshots": []})").get_obj()));
  EXPECT_ANY_THROW(info.extract(parse(R"({
    "SnapshottableDirectories": [
      {"modificationTime": 1, "path": "/a", "snapshotNumber": 0, "snapshotQuota": 1},
      {"modificationTime": 1, "path": "/b", "snapshotNumber": "two", "snapshotQuota": 1}],
    "Snapshots": []})").get_obj()));
  // The same record was reused across all three calls. The first two threw before any directory
  // was read. The third kept "/a" and stopped at "/b", whose snapshotNumber is a string.
  ASSERT_EQ(info.snapshottable_dirs.size(), 1u);
  EXPECT_EQ(info.snapshottable_dirs[0].path, "/a");
}

}  // namespace
