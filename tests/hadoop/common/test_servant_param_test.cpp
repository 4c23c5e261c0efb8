// The params of a connection-test task.
#include <gtest/gtest.h>

#include "hadoop/common/test_servant_param.h"
#include "tests/support/log_capture.h"

using hadoop::Test_Servant_Param;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

Object params()
{
  // The smallest params that load: a method, a cluster with a uuid, and an env.
  return Object{{"method", "test_hdfs"},
                {"cluster", Object{{"uuid", "c1"}}},
                {"env", Object{{"backupd_host", "b"}}}};
}

}  // namespace

TEST(Test_Servant_Param, DefaultsAndRoundTrip)
{
  Test_Servant_Param p;
  ASSERT_TRUE(p.load(Value(params())));
  // With no "path" or "hives" in the params, path defaults to "/" and hives stays empty.
  EXPECT_EQ(p.path, "/");
  EXPECT_TRUE(p.hives.empty());
  EXPECT_EQ(p.env.backupd_host, "b");
  Object const dumped = p.dump();
  // Five members are written although three were given, so the defaulted path and hives are dumped
  // as well.
  EXPECT_EQ(dumped.size(), 5u);
  Test_Servant_Param back;
  ASSERT_TRUE(back.load(Value(dumped)));
  EXPECT_EQ(back.dump(), dumped);
}

TEST(Test_Servant_Param, MissingEnvAndBadEnvFailDifferently)
{
  test_support::Log_Capture log;
  Object no_env = params();
  no_env.erase("env");
  Test_Servant_Param p;
  EXPECT_FALSE(p.load(Value(no_env)));
  // A missing env fails with the record's own load error.
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load hadoop::Test_Servant_Param: "));

  log.clear();
  Object bad_env = params();
  bad_env["env"] = Object{{"component", "../x"}};
  // A bad env component fails inside Servant_ENV loading and logs only that error, not the
  // record's.
  EXPECT_FALSE(p.load(Value(bad_env)));
  EXPECT_FALSE(log.contains("Failed to load hadoop::Test_Servant_Param"));
  EXPECT_TRUE(log.contains("Failed to load Servant_ENV from JSON"));

  EXPECT_FALSE(p.load(Value(Array())));
  // A non-object value is refused with an emergency-level log.
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "val is not object!"));
}

TEST(Test_Servant_Param, ALoadedRecordKeepsPathAndHivesTheNextParamsLack)
{
  Test_Servant_Param p;
  Object first = params();
  first["path"] = "/data";
  first["hives"] = Array{Value(Object{{"host", "h"}})};
  ASSERT_TRUE(p.load(Value(first)));
  // The second load lacks path and hives, and the earlier values survive because load does not
  // reset fields that are absent.
  ASSERT_TRUE(p.load(Value(params())));
  EXPECT_EQ(p.path, "/data");
  EXPECT_EQ(p.hives.size(), 1u);
}
