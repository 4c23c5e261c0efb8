/*
 * Checks that Hadoop_Instance reads uuid, host_uuid, type and extended_attrs from a JSON object,
 * and that its extract_* accessors return pointers into the loaded extended attributes. An
 * accessor gives nullptr when its key is absent or not text. The second test drops each required
 * key in turn and expects load to fail with an error log.
 */
#include <gtest/gtest.h>

#include <string>

#include "hadoop/common/hadoop_instance.h"
#include "tests/support/log_capture.h"

using json_spirit::Object;
using json_spirit::Value;

TEST(HadoopInstance, LoadsAndPointsIntoItsAttributes)
{
  Hadoop_Instance inst;
  // Before any load the extended attributes are empty, so the accessor yields nullptr rather than
  // a pointer to an empty string.
  EXPECT_EQ(inst.extract_hive_uuid(), nullptr);
  ASSERT_TRUE(inst.load(Value(Object{{"uuid", "i-1"},
                                     {"host_uuid", "h-1"},
                                     {"type", "Hadoop"},
                                     {"extended_attrs", Object{{"type", "hive"}, {"hive_uuid", "hive-1"},
                                                               {"hbase_uuid", 7}}}})));
  EXPECT_EQ(inst.uuid, "i-1");
  EXPECT_EQ(inst.host_uuid, "h-1");
  EXPECT_EQ(inst.type, "Hadoop");
  ASSERT_NE(inst.extract_ext_type(), nullptr);
  EXPECT_EQ(*inst.extract_ext_type(), "hive");
  ASSERT_NE(inst.extract_hive_uuid(), nullptr);
  EXPECT_EQ(*inst.extract_hive_uuid(), "hive-1");
  EXPECT_EQ(inst.extract_hbase_uuid(), nullptr);  // not text
}

TEST(HadoopInstance, EveryKeyIsRequired)
{
  Object const full{{"uuid", "i-1"}, {"host_uuid", "h-1"}, {"type", "Hadoop"}, {"extended_attrs", Object()}};
  for (const char* key : {"uuid", "host_uuid", "type", "extended_attrs"}) {
    test_support::Log_Capture log;
    // Each iteration takes a fresh copy of the full record, so exactly one key is missing.
    // extended_attrs may be an empty object but must be present.
    Object o = full;
    o.erase(key);
    Hadoop_Instance inst;
    EXPECT_FALSE(inst.load(Value(o))) << key;
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load Hadoop_Instance from JSON: ")) << key;
  }
}
