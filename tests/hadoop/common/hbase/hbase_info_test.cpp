/*
 * Checks hbase::Info's JSON load and dump. uuid and cluster_uuid are required, while the conf path
 * and custom properties are optional but always dumped. Non-string properties are skipped with a
 * warning, and a failed load keeps the fields it read before failing.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hadoop/common/hbase/hbase_info.h"
#include "tests/support/log_capture.h"

using json_spirit::Object;
using json_spirit::Value;

TEST(HBaseInfo, OnlyTheRequiredKeysGiveAnEmptyConfiguration)
{
  hbase::Info info;
  ASSERT_TRUE(info.load(Value(Object{{"uuid", "hb-1"}, {"cluster_uuid", "c-1"}})));
  EXPECT_EQ(info.uuid, "hb-1");
  EXPECT_EQ(info.cluster_uuid, "c-1");
  EXPECT_EQ(info.hbase_conf_path, "");
  EXPECT_TRUE(info.hbase_custom_props.empty());
  Object d = info.dump();
  EXPECT_EQ(d.size(), 4u);
  EXPECT_EQ(d.at("hbase_conf_path"), Value(""));
  EXPECT_EQ(d.at("hbase_custom_props"), Value(Object()));
}

TEST(HBaseInfo, TextPropertiesAreKeptOthersSkippedWithAWarning)
{
  test_support::Log_Capture log;
  hbase::Info info;
  // The stale entry is gone after the load, so the property map is replaced, not merged.
  info.hbase_custom_props["stale"] = "x";
  ASSERT_TRUE(info.load(Value(Object{{"uuid", "hb-1"},
                                     {"cluster_uuid", "c-1"},
                                     {"hbase_conf_path", "/etc/hbase/conf"},
                                     {"hbase_custom_props", Object{{"a", "1"}, {"b", 2}, {"c", "3"}}}})));
  EXPECT_EQ(info.hbase_conf_path, "/etc/hbase/conf");
  EXPECT_EQ(info.hbase_custom_props, (std::map<std::string, std::string>{{"a", "1"}, {"c", "3"}}));
  EXPECT_EQ(log.count("The value for key 'b' in the 'hbase_custom_props' JSON object is not of type string.\n"), 1u);
  EXPECT_TRUE(log.contains(LM_WARNING, "'b'"));

  hbase::Info again;
  // A dump loads back to an equal dump, so the skipped property does not reappear.
  ASSERT_TRUE(again.load(Value(info.dump())));
  EXPECT_EQ(again.dump(), info.dump());
}

TEST(HBaseInfo, MissingClusterUuidFailsAfterTakingTheUuid)
{
  test_support::Log_Capture log;
  hbase::Info info;
  EXPECT_FALSE(info.load(Value(Object{{"uuid", "hb-2"}})));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load hbase::Info from JSON: ")) << log.text();
  EXPECT_EQ(info.uuid, "hb-2");

  log.clear();
  // A non-object fails at the object check with an LM_EMERGENCY log, unlike a missing key, which
  // logs at LM_ERROR.
  EXPECT_FALSE(info.load(Value("not an object")));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", val is not object!\n"));
}
