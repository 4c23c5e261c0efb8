// The HBase request and result records: what each load requires, what it
// skips, what a dump always writes, and the names the job side generates.

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "hadoop/common/hbase/list_param.h"
#include "hadoop/common/hbase/snapshot_param.h"
#include "hadoop/common/hbase/table_param.h"
#include "hadoop/common/hbase/wal_param.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Smallest hbase::Info a request needs: uuid and cluster_uuid.
Object info() { return Object{{"uuid", "hb-1"}, {"cluster_uuid", "c-1"}}; }

// `base` with the request's base keys and `key` removed.
Object with_info(Object base, const std::string& without = "")
{
  // info is set before the erase, so passing "info" as the key to remove yields a record without
  // info.
  base["info"] = info();
  base.erase(without);
  return base;
}

TEST(HBaseBaseParam, LoggingDefaultsOnAndInfoIsRequired)
{
  // logging is optional and defaults to true, which process_flags reports as 1; false gives 0.
  // info is required and must be an object.
  hbase::Base_Param p;
  ASSERT_TRUE(p.load(Value(Object{{"info", info()}})));
  EXPECT_EQ(p.process_flags(), 1u);
  ASSERT_TRUE(p.load(Value(Object{{"info", info()}, {"logging", false}})));
  EXPECT_EQ(p.process_flags(), 0u);
  EXPECT_FALSE(hbase::Base_Param().load(Value(Object{{"logging", true}})));
  EXPECT_FALSE(hbase::Base_Param().load(Value(Object{{"info", "hb-1"}})));
  EXPECT_FALSE(hbase::Base_Param().load(Value(Array{})));
  // The dump holds both keys, info and logging.
  EXPECT_EQ(p.dump().size(), 2u);

  hbase::Base_Result r;
  // A result without a success key loads as false.
  ASSERT_TRUE(r.load(Value(Object())));
  EXPECT_FALSE(r.success);
  ASSERT_TRUE(r.load(Value(Object{{"success", true}})));
  EXPECT_TRUE(r.success);
}

TEST(HBaseRecords, EveryKeyOfTheRequestsIsRequiredDefaultsNotwithstanding)
{
  struct Case {
    const char* name;
    Object params;
    std::function<bool(const Value&)> load;
  };
  Object const snapshot{{"job_def_id", "J1"}, {"items", Array{}}, {"export_snapshot_dir_path", "/x"},
                        {"mapreduce_framework", "local"}, {"parallel", 2}};
  Object const import{{"snapshot", "s"}, {"copy_from", "/f"}, {"copy_to", "/hbase"}, {"user", ""},
                      {"group", ""},     {"chmod", -1},       {"mappers", -1},       {"clone_namespace", ""},
                      {"clone_table", "t"}};
  Object const replay{{"job_def_id", "J1"},          {"wal_log_dir_path", "/hbase/oldWALs"}, {"export_dir_path", "/e"},
                      {"mapreduce_framework", "local"}, {"parallel", 2},                      {"items", Array{}}};
  Object const roll{{"region_server_names", Array{}}, {"flush", true}};
  Object const incr{{"path", "/p"}, {"target_namespace", "ns"}, {"target_table", "t"}};
  Object const drop{{"namespace", ""}, {"table", "t"}};
  Object const ns{{"namespaces", Array{}}};
  Object const del{{"snapshot", "s"}};
  Object const list{{"type", "table"}};
  // Each request's full key set plus info loads. Removing info or any single key fails, even keys
  // that take a default in a dump, such as copy_to or parallel.
  std::vector<Case> const cases = {
    {"snapshot", snapshot, [](const Value& v) { return hbase::Snapshot_Param().load(v); }},
    {"import", import, [](const Value& v) { return hbase::Import_Snapshot_Param().load(v); }},
    {"replay", replay, [](const Value& v) { return hbase::Replay_WAL_Log_Param().load(v); }},
    {"roll", roll, [](const Value& v) { return hbase::WAL_Roll_Param().load(v); }},
    {"incr", incr, [](const Value& v) { return hbase::Load_Incr_HFile_Param().load(v); }},
    {"drop", drop, [](const Value& v) { return hbase::Drop_Table_Param().load(v); }},
    {"namespace", ns, [](const Value& v) { return hbase::Create_Namespace_Param().load(v); }},
    {"delete", del, [](const Value& v) { return hbase::Delete_Snapshot_Param().load(v); }},
    {"list", list, [](const Value& v) { return hbase::List_Param().load(v); }},
  };
  test_support::Log_Capture log;
  for (const Case& c : cases) {
    EXPECT_TRUE(c.load(Value(with_info(c.params)))) << c.name;
    EXPECT_FALSE(c.load(Value(c.params))) << c.name << " without info";
    for (const auto& key : c.params)
      EXPECT_FALSE(c.load(Value(with_info(c.params, key.first)))) << c.name << " without " << key.first;
  }
  // Failed loads log the record's class name.
  EXPECT_TRUE(log.contains("Failed to load hbase::Import_Snapshot_Param from JSON: "));
  EXPECT_TRUE(log.contains("Failed to load hbase::WAL_Roll_Param from JSON: "));
}

TEST(HBaseRecords, ArraysKeepTheirKindOfElement)
{
  // Items that are not objects are dropped, but an object item missing snapshot fails the whole
  // load. parallel is not range-checked, so -3 is kept.
  hbase::Snapshot_Param s;
  ASSERT_TRUE(s.load(Value(with_info(Object{{"job_def_id", "J1"},
                                             {"items", Array{1, Object{{"namespace", "ns"}, {"table", "t"},
                                                                       {"snapshot", "s1"}}, "x"}},
                                             {"export_snapshot_dir_path", "/x"},
                                             {"mapreduce_framework", "local"},
                                             {"parallel", -3}}))));
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].snapshot, "s1");
  EXPECT_EQ(s.parallel, -3);
  EXPECT_FALSE(hbase::Snapshot_Param().load(Value(with_info(Object{
    {"job_def_id", "J1"}, {"items", Array{Object{{"namespace", "ns"}, {"table", "t"}}}},
    {"export_snapshot_dir_path", "/x"}, {"mapreduce_framework", "local"}, {"parallel", 2}}))));

  // A WAL item needs only table; wal_start_ms_timestamp defaults to 0.
  hbase::Replay_WAL_Log_Param r;
  ASSERT_TRUE(r.load(Value(with_info(Object{{"job_def_id", "J1"}, {"wal_log_dir_path", "/w"}, {"export_dir_path", "/e"},
                                            {"mapreduce_framework", "local"}, {"parallel", 2},
                                            {"items", Array{1, Object{{"table", "t"}}, "x"}}}))));
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].table, "t");
  EXPECT_EQ(r.items[0].wal_start_ms_timestamp, 0);

  hbase::WAL_Roll_Param w;
  // Non-string region server names and namespaces are skipped. A namespaces value that is not an
  // array fails the load.
  ASSERT_TRUE(w.load(Value(with_info(Object{{"region_server_names", Array{"rs1,16020,1", 7}}, {"flush", false}}))));
  EXPECT_EQ(w.region_server_names, std::vector<std::string>{"rs1,16020,1"});
  EXPECT_FALSE(w.flush);

  hbase::Create_Namespace_Param n;
  ASSERT_TRUE(n.load(Value(with_info(Object{{"namespaces", Array{"a", 1, "b"}}}))));
  EXPECT_EQ(n.namespaces, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(hbase::Create_Namespace_Param().load(Value(with_info(Object{{"namespaces", "a"}}))));
}

TEST(HBaseRecords, DumpsWriteEveryKeyAndLoadBack)
{
  // A default import request dumps 11 keys, with copy_to /hbase and chmod -1, and that dump loads
  // back, so its defaults satisfy load.
  hbase::Import_Snapshot_Param i;
  i.info.uuid = "hb-1";
  Object const d = i.dump();
  EXPECT_EQ(d.size(), 11u);
  EXPECT_EQ(d.at("copy_to"), Value("/hbase"));
  EXPECT_EQ(d.at("chmod"), Value(-1));
  hbase::Import_Snapshot_Param back;
  EXPECT_TRUE(back.load(Value(d)));

  hbase::Snapshot_Param s;
  EXPECT_EQ(s.dump().at("mapreduce_framework"), Value("local"));
  EXPECT_EQ(s.dump().at("parallel"), Value(2));

  hbase::Load_Incr_HFile_Param l;
  l.path = "/p";
  // clear empties path and target fields, but the dump still writes all five keys.
  l.clear();
  Object const ld = l.dump();
  EXPECT_EQ(ld.at("path"), Value(""));
  EXPECT_EQ(ld.at("target_table"), Value(""));
  EXPECT_EQ(ld.size(), 5u);

  hbase::Replay_WAL_Log_Result rr;
  // A default result dumps success false and both arrays empty.
  EXPECT_EQ(rr.dump(), (Object{{"success", false}, {"items", Array{}}, {"failed_items", Array{}}}));
}

TEST(HBaseRecords, ResultsAppendOrReplaceAsTheirRepliesSay)
{
  hbase::Snapshot_Result s;
  // Snapshot_Result appends: two existing items plus three loaded ones make five.
  s.items.resize(2);
  Object item{{"namespace", "ns"}, {"table", "t"}, {"snapshot", "s"}, {"snapshot_create_time", "x"},
              {"export_hdfs_path", "/e/s"}};
  ASSERT_TRUE(s.load(Value(Object{{"success", true}, {"items", Array{item, item, item}}})));
  EXPECT_EQ(s.items.size(), 5u);
  EXPECT_TRUE(s.success);

  hbase::Replay_WAL_Log_Result r;
  ASSERT_TRUE(r.load(Value(Object{{"success", true}, {"items", Array{Object{{"table", "t"}}}}})));
  EXPECT_EQ(r.items.size(), 1u);
  test_support::Log_Capture log;
  // Replay_WAL_Log_Result requires items and fails without them.
  EXPECT_FALSE(hbase::Replay_WAL_Log_Result().load(Value(Object{{"success", true}})));
  EXPECT_TRUE(log.contains("arr is NULL"));
}

TEST(HBaseRecords, ListResultLeavesEmptyListsOutAndTheRequesterReadsThemAsEmpty)
{
  hbase::List_Result r;
  // List_Result dumps only non-empty lists: an empty result gives {}, and one namespace gives only
  // the namespaces key.
  EXPECT_EQ(r.dump(), Object());
  r.namespaces.emplace_back("default");
  EXPECT_EQ(r.dump(), (Object{{"namespaces", Array{Object{{"name", "default"}}}}}));

  hbase::List_Result only_ns;
  only_ns.tables.emplace_back("kept");
  // load updates only the lists present and keeps tables, but a record with neither list fails.
  // load_listing instead clears the lists and reads a missing list as empty.
  ASSERT_TRUE(only_ns.load(Value(Object{{"namespaces", Array{Object{{"name", "ns1"}}}}})));
  EXPECT_EQ(only_ns.tables.size(), 1u);
  EXPECT_FALSE(hbase::List_Result().load(Value(Object())));

  hbase::List_Result listed;
  listed.tables.emplace_back("stale");
  ASSERT_TRUE(hbase::load_listing(Value(Object()), listed));
  EXPECT_TRUE(listed.tables.empty());
  ASSERT_TRUE(hbase::load_listing(Value(Object{{"tables", Array{Object{{"name", "t1"}}}}}), listed));
  std::set<std::string> names;
  listed.tables_to_set(names);
  EXPECT_EQ(names, std::set<std::string>{"t1"});
}

TEST(HBaseRecords, GeneratedNamesAndTimes)
{
  hbase::Snapshot_Param s;
  // The same table added twice gives two items. The snapshot name is namespace-table, then a fixed
  // tag, then 8 date digits and 6 time digits.
  s.add_item("default", "t1");
  s.add_item("default", "t1");
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_TRUE(std::regex_match(s.items[0].snapshot, std::regex(R"(default-t1-kelvora-\d{8}_\d{6})")))
    << s.items[0].snapshot;
  // The export directory is the base path, then snapshot_job_, digits and the job id.
  s.gen_export_snapshot_dir_path("/backup/hbase", "J1");
  EXPECT_TRUE(std::regex_match(s.export_snapshot_dir_path, std::regex(R"(/backup/hbase/snapshot_job_\d+_J1)")))
    << s.export_snapshot_dir_path;

  hbase::HFile_Item h;
  h.hbase_namespace = "ns";
  h.table = "t";
  // set_path appends the namespace and the table below the given path.
  h.set_path("/x/wal");
  EXPECT_EQ(h.path, "/x/wal/ns/t");
  // Only the last two characters of each formatted time are checked: 01 for 1999 and 02 for 2000.
  h.set_wal_time(1999, 2000);
  EXPECT_EQ(h.wal_start_time.substr(h.wal_start_time.size() - 2), "01");
  EXPECT_EQ(h.wal_end_time.substr(h.wal_end_time.size() - 2), "02");
}

}  // namespace
