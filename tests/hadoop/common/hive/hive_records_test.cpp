/*
 * Tests the Hive request and result records: the Base_Param header (info, env, logging), the
 * request types built on it, replication dump and load requests and results, and restore params.
 * Each record's load takes a json_spirit value and returns false with a logged line that names the
 * record that failed, and dump writes the record back. info_object and base give a minimal valid
 * header, and with/without copy it and change one key. loads<R> builds a fresh R and loads one
 * object, so a case table can choose the record type through a function pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hadoop/common/hive/base_param.h"
#include "hadoop/common/hive/hive_restore_param.h"
#include "hadoop/common/hive/repl_params.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using Strings = std::vector<std::string>;

namespace {

// Holds every key that Hive_Info's load requires, with an empty extended_attrs object, which is
// accepted.
Object info_object()
{
  return Object{{"uuid", "hive-1"},       {"host", "hs2"},          {"port", 10000},
                {"user", "hive"},         {"auth", "simple"},       {"password", "pw"},
                {"ssl", false},           {"zookeeper", false},     {"zookeeper_quorum", ""},
                {"zookeeper_namespace", ""}, {"zookeeper_ssl", false}, {"extended_attrs", Object()}};
}

Object base() { return Object{{"info", info_object()}, {"env", Object()}, {"logging", false}}; }

Object with(Object o, const std::string& key, const Value& v)
{
  o[key] = v;
  return o;
}

Object without(Object o, const std::string& key)
{
  o.erase(key);
  return o;
}

template <typename R>
bool loads(const Object& o)
{
  R r;
  return r.load(Value(o));
}

// The failure line names the innermost record that failed: a header whose info lacks a password
// logs Hive_Info, and a restore item whose nested load request lacks dir_path logs
// Repl_Load_Param.
TEST(HiveRecords, RequestLoadRules)
{
  struct Case {
    const char* what;
    bool (*load)(const Object&);
    Object request;
    bool ok;
    const char* logged;
  };
  // A valid dump request adds databases, an empty replication_policy (the key must be present) and
  // job_def_id; a load request adds type, dir_path, target_db_name, job_def_id and
  // post_rebuild_partitions.
  Object const dump = with(with(with(base(), "databases", Array{Value("a")}), "replication_policy", ""),
                           "job_def_id", "j");
  Object const load = with(with(with(with(with(base(), "type", "load"), "dir_path", "d"), "target_db_name", "t"),
                                "job_def_id", "j"),
                           "post_rebuild_partitions", true);
  const Case cases[] = {
    {"list with only the header", &loads<hive::List_Param>, base(), true, nullptr},
    {"no logging", &loads<hive::List_Param>, without(base(), "logging"), false, "Failed to load hive::Base_Param: "},
    {"info without password", &loads<hive::List_Param>, with(base(), "info", without(info_object(), "password")),
     false, "Failed to load hive::Hive_Info from JSON: "},
    {"drop without job_def_id", &loads<hive::Drop_Param>, with(base(), "name", "x"), false,
     "Failed to load hive::Drop_Param: "},
    {"desc", &loads<hive::Desc_Param>, with(base(), "name", "x"), true, nullptr},
    {"desc not an object", &loads<hive::Desc_Param>, Object(), false, "Failed to load hive::Base_Param: "},
    {"repair dbs not an array", &loads<hive::MSCK_Repair_Param>, with(base(), "dbs", "a"), false,
     "Failed to load hive::MSCK_Repair_Param: "},
    {"dump", &loads<hive::Repl_Dump_Param>, dump, true, nullptr},
    {"dump without policy", &loads<hive::Repl_Dump_Param>, without(dump, "replication_policy"), false,
     "Failed to load hive::Repl_Dump_Param: "},
    {"load", &loads<hive::Repl_Load_Param>, load, true, nullptr},
    {"load without post_rebuild_partitions", &loads<hive::Repl_Load_Param>, without(load, "post_rebuild_partitions"),
     false, "Failed to load hive::Repl_Load_Param: "},
    {"restore item", &loads<hive::Hive_Restore_Param>,
     Object{{"repl_param", load}, {"database", "d"}, {"origin_location_path", "/w/d.db"}}, true, nullptr},
    {"restore item whose load request lacks dir_path", &loads<hive::Hive_Restore_Param>,
     Object{{"repl_param", without(load, "dir_path")}, {"database", "d"}, {"origin_location_path", "/w"}}, false,
     "Failed to load hive::Repl_Load_Param: "},
    {"restore params without cluster_info", &loads<hive::Hive_Restore_Params>,
     Object{{"restore_params", Array()}, {"params", Object()}}, false, "Failed to load hive::Hive_Restore_Params: "},
  };
  for (const Case& c : cases) {
    // A new capture for each case makes sure the expected line came from that case.
    test_support::Log_Capture log;
    EXPECT_EQ(c.load(c.request), c.ok) << c.what;
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(LM_ERROR, c.logged)) << c.what << "\n" << log.text();
    }
  }
  test_support::Log_Capture log;
  hive::Hive_Restore_Param item;
  // A string where an object is expected is logged at LM_EMERGENCY.
  EXPECT_FALSE(item.load(Value("x")));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "is not object!")) << log.text();
}

TEST(HiveRecords, ListsKeepOnlyTheirStrings)
{
  hive::MSCK_Repair_Param repair;
  // Elements that are not strings (3 and null) are dropped without failing the load, and the dump
  // writes only the kept strings.
  ASSERT_TRUE(repair.load(Value(with(base(), "dbs", Array{Value("a"), Value(3), Value("b"), Value()}))));
  EXPECT_EQ(repair.dbs, (Strings{"a", "b"}));
  EXPECT_EQ(repair.dump().at("dbs"), Value(Array{Value("a"), Value("b")}));

  hive::Hive_Restore_Params params;
  // Of the four restore_params elements only the two objects are kept, giving a size of 2.
  ASSERT_TRUE(params.load(Value(Object{{"restore_params", Array{Value(Object()), Value("x"), Value(5), Value(Object())}},
                                       {"params", Object()},
                                       {"cluster_info", Object()}})));
  EXPECT_EQ(params.restore_params.size(), 2u);
}

TEST(HiveRecords, DefaultsAndDumps)
{
  hive::Desc_Param desc;
  Object const d = desc.dump();
  // A default Desc_Param dumps an empty type, client_type "beeline" and logging true.
  EXPECT_EQ(d.at("type"), Value(""));
  EXPECT_EQ(d.at("client_type"), Value("beeline"));
  EXPECT_EQ(d.at("name"), Value(""));
  EXPECT_EQ(d.at("logging"), Value(true));

  hive::Repl_Dump_Result result;
  // The default dump has seven keys and no "reason" while it is empty, yet a reason that is set
  // survives the round trip below.
  EXPECT_EQ(result.dump(), (Object{{"name", ""}, {"success", false}, {"dump_dir_path", ""}, {"last_repl_id", ""},
                                   {"origin_location_path", ""}, {"database_backup", false}, {"tables", Array()}}));
  result.reason = "Failed to describe the database.";
  result.database_backup = true;
  hive::Repl_Dump_Result back;
  ASSERT_TRUE(back.load(Value(result.dump())));
  EXPECT_EQ(back.reason, result.reason);
  // reset clears reason but leaves database_backup true.
  back.reset();
  EXPECT_TRUE(back.database_backup);
  EXPECT_TRUE(back.reason.empty());

  // A load answer reads the dump-result form and ignores the other keys.
  hive::Repl_Dump_Result answer;
  answer.success = true;
  answer.tables = {"t1", "t2"};
  answer.reason = "ignored";
  hive::Repl_Load_Result load_result;
  // A Repl_Load_Result loads from a Repl_Dump_Result dump and keeps success and tables.
  ASSERT_TRUE(load_result.load(Value(answer.dump())));
  EXPECT_TRUE(load_result.success);
  EXPECT_EQ(load_result.tables, (Strings{"t1", "t2"}));

  // The load request's own type decides the dumped "type".
  hive::Repl_Load_Param load;
  load.type = "load";
  EXPECT_EQ(load.dump().at("type"), Value("load"));

  test_support::Log_Capture log;
  hive::Drop_Result drop;
  // Drop_Result loads from an empty object but refuses an array; a Repl_Dump_Result with only name
  // and success fails to load.
  EXPECT_TRUE(drop.load(Value(Object())));
  EXPECT_FALSE(drop.load(Value(Array())));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load Drop_Result from JSON: ")) << log.text();
  hive::Repl_Dump_Result no_backup_flag;
  EXPECT_FALSE(no_backup_flag.load(Value(Object{{"name", "a"}, {"success", true}})));
}

}  // namespace
