// Hive restore jobs end to end: a Hive set made by a backup job through
// `agent job` is restored by a restore job through `agent job`: the real
// servant restores the dumps and table directories into a temporary HDFS
// directory, loads them through the beeline peer and repairs the
// partitions; what each servant received is read back from the record
// probe.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <map>

#include "hadoop/common/agent_hadoop_errors.h"
#include "host/json/json_text.h"
#include "tests/hadoop/job/hive/hive_agent_jobs_fixture.h"
#include "tests/support/text_log_lines.h"
#include "testing/fakehdfs/fake_cluster.h"

using agent_test::Agent_Job_Run;
using hive_jobs_test::alerts_with_params;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

const char REPL_RESTORE[] = "hadoop.hive.repl.restore";
const std::vector<std::string> SALES_AND_HR{"sales", "hr"};
// The partitions of sales.orders after partition_orders(); the empty one
// has its directory only.
const char ORDERS_PAID[] = "dt=2024-09-09/city=paris";
const char ORDERS_EMPTY[] = "dt=2024-09-09/city=empty";

std::string skipped(const std::string& database)
{
  return job_e2e::alert_text(AGENT_HADOOP_INFO_SKIP_HIVE_DATABASE_RESTORE) + " [\"" + database + "\"]";
}

// The source databases of one restore task.
std::vector<std::string> loaded_by(const Object& task)
{
  std::vector<std::string> out;
  for (const Value& item : task.at("restore_params").get_array())
    out.push_back(item.get_obj().at("database").get_str());
  return out;
}

class Hive_Restore_Job : public hive_jobs_test::Hive_Agent_Jobs {
protected:
  // The set of sales (items, orders) and hr, as the nightly job makes it.
  Object back_up_sales_and_hr()
  {
    return back_up({"/cluster/hive/sales/items", "/cluster/hive/sales/orders", "/cluster/hive/hr"}, 2);
  }

  // The databases loaded by the restore tasks served since `from`.
  std::vector<std::string> loaded_since(std::size_t from) const
  {
    std::vector<Object> const tasks = served(REPL_RESTORE);
    std::vector<std::string> out;
    for (std::size_t i = from; i < tasks.size(); ++i)
      for (const std::string& d : loaded_by(tasks[i]))
        out.push_back(d);
    std::sort(out.begin(), out.end());
    return out;
  }

  // The databases whose name is `prefix` and an underscore and digits.
  std::vector<std::string> renamed(const std::string& prefix)
  {
    std::vector<std::string> out;
    for (const auto& d : databases()) {
      const std::string& name = d.first;
      if (name.size() > prefix.size() + 1 && name.compare(0, prefix.size() + 1, prefix + "_") == 0 &&
          name.find_first_not_of("0123456789", prefix.size() + 1) == std::string::npos)
        out.push_back(name);
    }
    return out;
  }

  // The HDFS path of `table` in `database`.
  std::string table_path(const std::string& database, const std::string& table)
  {
    std::string location = databases().at(database).get_obj().at("location").get_str();
    location.erase(0, location.find("/warehouse"));
    return location + "/" + table;
  }

  std::string data_of(const std::string& database, const std::string& table)
  {
    return fs_.cluster().read_file(table_path(database, table) + "/000000_0");
  }

  // Partitions sales.orders by day and city, with one partition holding a
  // file and one that is only a directory, as a partition added without
  // data or emptied is.
  void partition_orders()
  {
    Object state = hive_.state();
    Object& sales = state.at("databases").get_obj().at("sales").get_obj();
    Object partitions;
    if (sales.count("partitions") != 0)
      partitions = sales.at("partitions").get_obj();
    partitions["orders"] = Array{ORDERS_PAID, ORDERS_EMPTY};
    sales["partitions"] = partitions;
    hive_.put_state(state);
    fs_.cluster().write_file(std::string("/warehouse/sales.db/orders/") + ORDERS_PAID + "/000000_0", "o2,cup\n");
    fs_.cluster().make_dir(std::string("/warehouse/sales.db/orders/") + ORDERS_EMPTY);
  }

  // Both partitions of orders are known to Hive in `database`, and the
  // empty one's directory is there.
  void expect_orders_partitioned(const std::string& database)
  {
    SCOPED_TRACE(database);
    Object const db = databases().at(database).get_obj();
    ASSERT_EQ(db.count("partitions"), 1u);
    const Object& partitions = db.at("partitions").get_obj();
    ASSERT_EQ(partitions.count("orders"), 1u);
    EXPECT_EQ(JSON_Dump(partitions.at("orders"), false).str(),
              R"(["dt=2024-09-09/city=empty","dt=2024-09-09/city=paris"])");
    std::string const orders = table_path(database, "orders");
    EXPECT_EQ(fs_.cluster().read_file(orders + "/" + ORDERS_PAID + "/000000_0"), "o2,cup\n");
    EXPECT_TRUE(fs_.cluster().exists(orders + "/" + ORDERS_EMPTY));
  }

  // Replaces the dump-file records of `set` in the catalog by `files`.
  void put_set_files(const Object& set, const Array& files)
  {
    ASSERT_TRUE(backupd_->set_backup_set_files(set.at("uuid").get_str(), JSON_Dump(Value(files), false).str()))
      << backupd_->error();
  }

  static Object file_of(const Object& set, const std::string& database)
  {
    for (const Value& f : set.at("files").get_array())
      if (f.get_obj().at("database") == Value(database))
        return f.get_obj();
    ADD_FAILURE() << "no file of " << database;
    return Object();
  }
};

}  // namespace

TEST_F(Hive_Restore_Job, DroppedDatabasesComeBackWithTheirDataAndThePartitionsRepaired)
{
  // sales with its own comment, owner, properties and partitioned tables,
  // one partition of orders without files.
  Object state = hive_.state();
  Object& shop = state.at("databases").get_obj().at("sales").get_obj();
  shop["comment"] = "shop sales";
  shop["owner"] = "retail";
  shop["owner_type"] = "ROLE";
  shop["properties"] = Object{{"team", "retail"}};
  shop["partitions"] = Object{{"items", Array{"dt=2024-01-01", "dt=2024-01-02"}}, {"archive", Array{"dt=2019-01-01"}}};
  hive_.put_state(state);
  fs_.cluster().write_file("/warehouse/sales.db/items/dt=2024-01-01/000000_0", "cup,1\n");
  fs_.cluster().write_file("/warehouse/sales.db/items/dt=2024-01-02/000000_0", "mug,3\n");
  fs_.cluster().write_file("/warehouse/sales.db/archive/dt=2019-01-01/000000_0", "old\n");
  partition_orders();

  Object const set = back_up_sales_and_hr();
  ASSERT_FALSE(set.empty());
  Object const backed_up = databases().at("sales").get_obj();
  drop_databases(SALES_AND_HR);

  Agent_Job_Run r = run({restore_definition("def-restore", set, "overwrite", SALES_AND_HR)});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(alerts_with_params(r, "def-restore").empty());
  EXPECT_EQ(tables_of("sales"), (Array{"items", "orders"}));
  EXPECT_EQ(tables_of("hr"), Array{"staff"});
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/sales.db/items/000000_0"), "pen,2\n");
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/sales.db/orders/000000_0"), "o1,pen\n");
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/hr.db/staff/000000_0"), "ann\n");
  EXPECT_FALSE(fs_.cluster().exists("/warehouse/sales.db/archive"));
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/sales.db/items/dt=2024-01-02/000000_0"), "mug,3\n");
  EXPECT_FALSE(staging_left());
  EXPECT_TRUE(served("hadoop.hive.drop").empty());

  // The database's own metadata came back with it, and the partitions of
  // the restored tables (only those) are known to Hive again.
  Object const restored = databases().at("sales").get_obj();
  auto const text = [](const Object& db, const char* key) {
    return db.count(key) != 0 ? JSON_Dump(db.at(key), false).str() : std::string("(none)");
  };
  for (const char* key : {"comment", "owner", "owner_type", "properties"})
    EXPECT_EQ(text(restored, key), text(backed_up, key)) << key;
  EXPECT_EQ(text(restored, "partitions"), R"({"items":["dt=2024-01-01","dt=2024-01-02"],)"
                                          R"("orders":["dt=2024-09-09/city=empty","dt=2024-09-09/city=paris"]})");
  expect_orders_partitioned("sales");

  // One repair request naming both databases, and Hive repaired each table.
  std::vector<Object> const repairs = served("hadoop.hive.msck.repair");
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].at("dbs"), Value(Array{"hr", "sales"}));
  Array repaired = hive_.state().at("repaired").get_array();
  std::sort(repaired.begin(), repaired.end(), [](const Value& a, const Value& b) { return a.get_str() < b.get_str(); });
  EXPECT_EQ(repaired, (Array{"hr.staff", "sales.items", "sales.orders"}));

  // The load requests carry the restore's own environment and where the
  // data went, but not the storage access nor the selection.
  std::vector<Object> const tasks = served(REPL_RESTORE);
  ASSERT_EQ(tasks.size(), 2u);
  std::vector<Object> const listed = served("hadoop.hive.list");
  ASSERT_EQ(listed.size(), 1u);
  for (const Object& t : tasks) {
    const Object& params = t.at("params").get_obj();
    for (const char* key : {"access_key", "lanfree_extra_options", "restore_select"})
      EXPECT_EQ(params.count(key), 0u) << key;
    EXPECT_EQ(params.at("target_location").get_str().compare(0, 24, "/staging/restore_def-res"), 0);
    for (const Value& load : t.at("restore_params").get_array()) {
      const Object& repl = load.get_obj().at("repl_param").get_obj();
      EXPECT_EQ(repl.at("env"), params.at("env"));
      EXPECT_EQ(repl.at("env"), listed[0].at("env"));
    }
  }
  EXPECT_EQ(repairs[0].at("env"), listed[0].at("env"));
}

TEST_F(Hive_Restore_Job, EachExistingDatabasePolicyAgainstDatabasesThatExist)
{
  partition_orders();
  Object set = back_up_sales_and_hr();
  ASSERT_FALSE(set.empty());
  fs_.cluster().write_file("/warehouse/hr.db/staff/000001_0", "live\n");

  // Skip: both exist, nothing is restored, each raises the skip alert.
  std::size_t tasks = served(REPL_RESTORE).size();
  Agent_Job_Run r = run({restore_definition("def-skip", set, "skip", SALES_AND_HR)});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(alerts_with_params(r, "def-skip"), (std::vector<std::string>{skipped("hr"), skipped("sales")}));
  EXPECT_EQ(served(REPL_RESTORE).size(), tasks);
  EXPECT_FALSE(fs_.cluster().exists("/staging"));

  // Rename and newest: each existing database is loaded beside the live
  // one under a new name; the live ones are left as they are.
  for (const char* policy : {"rename", "newest"}) {
    SCOPED_TRACE(policy);
    r = run({restore_definition(std::string("def-") + policy, set, policy, SALES_AND_HR)});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(alerts_with_params(r, std::string("def-") + policy).empty());
    std::vector<std::string> const sales = renamed("sales");
    std::vector<std::string> const hr = renamed("hr");
    ASSERT_EQ(sales.size(), 1u);
    ASSERT_EQ(hr.size(), 1u);
    EXPECT_EQ(tables_of(sales[0]), (Array{"items", "orders"}));
    EXPECT_EQ(data_of(sales[0], "items"), "pen,2\n");
    EXPECT_EQ(data_of(hr[0], "staff"), "ann\n");
    expect_orders_partitioned(sales[0]);
    EXPECT_EQ(tables_of("sales"), (Array{"items", "orders", "archive"}));
    EXPECT_EQ(fs_.cluster().read_file("/warehouse/hr.db/staff/000001_0"), "live\n");
    EXPECT_FALSE(staging_left());
    drop_databases({sales[0], hr[0]});
  }
  EXPECT_TRUE(served("hadoop.hive.drop").empty());

  // Overwrite: each existing database is dropped, then loaded as it was.
  r = run({restore_definition("def-overwrite", set, "overwrite", SALES_AND_HR)});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(alerts_with_params(r, "def-overwrite").empty());
  std::vector<std::string> dropped;
  for (const Object& d : served("hadoop.hive.drop"))
    dropped.push_back(d.at("name").get_str());
  EXPECT_EQ(dropped, (std::vector<std::string>{"hr", "sales"}));
  EXPECT_EQ(tables_of("sales"), (Array{"items", "orders"}));
  EXPECT_FALSE(fs_.cluster().exists("/warehouse/sales.db/archive"));
  EXPECT_FALSE(fs_.cluster().exists("/warehouse/hr.db/staff/000001_0"));
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/hr.db/staff/000000_0"), "ann\n");
  expect_orders_partitioned("sales");
  EXPECT_FALSE(staging_left());

  // A set from an older agent that dumped "default": under skip, the
  // existing sales is left out before the HDFS restore, hr (gone) comes
  // back, and "default" is restored into the temporary directory but never
  // loaded.
  Object old_default = file_of(set, "sales");
  old_default["database"] = "default";
  Array files = set.at("files").get_array();
  files.push_back(old_default);
  put_set_files(set, files);
  drop_databases({"hr"});
  tasks = served(REPL_RESTORE).size();
  r = run({restore_definition("def-default", set, "skip", {"default", "hr", "sales"})});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(alerts_with_params(r, "def-default"), (std::vector<std::string>{skipped("sales"), skipped("default")}));
  EXPECT_EQ(loaded_since(tasks), std::vector<std::string>{"hr"});
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/hr.db/staff/000000_0"), "ann\n");
  EXPECT_EQ(tables_of("default"), Array());
  EXPECT_FALSE(staging_left());
}

TEST_F(Hive_Restore_Job, FiveDatabasesOverTwoChannelsAreTwoNamedTasks)
{
  for (const char* name : {"d1", "d2", "d3"}) {
    hive_.add_database(name, std::string("hdfs://ns1/warehouse/") + name + ".db", {"t"});
    fs_.cluster().write_file(std::string("/warehouse/") + name + ".db/t/000000_0", name);
  }
  // No database named: every database Hive lists.
  Object const set = back_up({"/cluster/hive"}, 3);
  ASSERT_FALSE(set.empty());
  std::vector<std::string> const five{"d1", "d2", "d3", "hr", "sales"};
  drop_databases(five);

  Agent_Job_Run r = run({restore_definition("def-five", set, "overwrite", {"sales", "d2", "hr", "d1", "d3"})});
  ASSERT_EQ(r.exit, 0) << r.err;
  std::vector<Object> const tasks = served(REPL_RESTORE);
  std::vector<std::string> const ids = served_ids(REPL_RESTORE);
  ASSERT_EQ(tasks.size(), 2u);
  ASSERT_EQ(ids.size(), 2u);
  std::map<std::string, std::vector<std::string>> by_task;
  for (std::size_t i = 0; i < tasks.size(); ++i)
    by_task[ids[i]] = loaded_by(tasks[i]);
  EXPECT_EQ(by_task, (std::map<std::string, std::vector<std::string>>{{"restore-hive-0", {"d1", "d2", "d3"}},
                                                                      {"restore-hive-1", {"hr", "sales"}}}));
  for (const char* name : {"d1", "d2", "d3"})
    EXPECT_EQ(data_of(name, "t"), name);
  EXPECT_EQ(data_of("sales", "archive"), "old\n");
  EXPECT_EQ(data_of("hr", "staff"), "ann\n");
  EXPECT_FALSE(staging_left());
}

TEST_F(Hive_Restore_Job, AFailedLoadOrHdfsRestoreFailsTheRunAndLeavesNoStagingData)
{
  Object const set = back_up_sales_and_hr();
  ASSERT_FALSE(set.empty());
  drop_databases({"hr"});

  // A load task fails: no partition repair, the temporary directory goes.
  hive_.set_faults(Array{Object{{"match", "REPL LOAD"}, {"fault", "error"}}});
  Agent_Job_Run r = run({restore_definition("def-load", set, "overwrite", {"hr"})});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(served(REPL_RESTORE).size(), 2u);
  EXPECT_TRUE(served("hadoop.hive.msck.repair").empty());
  EXPECT_FALSE(staging_left());
  hive_.set_faults(Array());

  // HDFS refuses writes below the temporary directory once the first file
  // is in: what did land there is removed all the same, nothing is loaded.
  for (int i = 0; i < 8; ++i) {
    fakehdfs::Fault f;
    f.op = "write";
    f.path = "/staging";
    f.after_calls = 1;
    f.error = 5;
    fs_.cluster().add_fault(f);
  }
  r = run({restore_definition("def-hdfs", set, "overwrite", {"hr"})});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(job_e2e::alerts_of(r, "def-hdfs"),
            std::vector<std::string>{job_e2e::alert_text(AGENT_HADOOP_ERROR_FAILED_TO_RESTORE_DATA)});
  EXPECT_EQ(served(REPL_RESTORE).size(), 2u);
  EXPECT_FALSE(staging_left());
  EXPECT_EQ(databases().count("hr"), 0u);
}

TEST_F(Hive_Restore_Job, ADatabaseLeftOutFailsTheRunAndTheLiveOneIsKept)
{
  Object const set = back_up_sales_and_hr();
  ASSERT_FALSE(set.empty());
  fs_.cluster().write_file("/warehouse/hr.db/staff/000001_0", "live\n");
  auto hr_is_live = [this]() {
    EXPECT_EQ(fs_.cluster().read_file("/warehouse/hr.db/staff/000001_0"), "live\n");
    EXPECT_EQ(tables_of("hr"), Array{"staff"});
  };

  // A selected database the set does not hold: the others are restored,
  // the run fails.
  drop_databases({"sales"});
  Agent_Job_Run r = run({restore_definition("def-nowhere", set, "rename", {"sales", "nowhere"})});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(data_of("sales", "items"), "pen,2\n");
  EXPECT_FALSE(staging_left());

  // Hive refuses to drop hr: it is not loaded over, the run fails.
  std::size_t const tasks = served(REPL_RESTORE).size();
  hive_.set_faults(Array{Object{{"match", "DROP DATABASE"}, {"fault", "error"}, {"first", true}}});
  r = run({restore_definition("def-no-drop", set, "overwrite", {"hr"})});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(served("hadoop.hive.drop").size(), 1u);
  EXPECT_TRUE(loaded_since(tasks).empty());
  hr_is_live();
  hive_.set_faults(Array());

  // A record whose dump does not hold hr: hr is never dropped.
  Object hr = file_of(set, "hr");
  hr["dump_dir_path"] = file_of(set, "sales").at("dump_dir_path");
  put_set_files(set, Array{file_of(set, "sales"), hr});
  r = run({restore_definition("def-no-dump", set, "overwrite", {"hr"})});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(served("hadoop.hive.drop").size(), 1u);
  EXPECT_TRUE(loaded_since(tasks).empty());
  hr_is_live();
  EXPECT_FALSE(staging_left());
}

TEST_F(Hive_Restore_Job, ARestoreThatNamesWhatTheSetLacksWouldLoseTablesOrCannotLoadDropsNothing)
{
  Object const set = back_up_sales_and_hr();
  ASSERT_FALSE(set.empty());
  auto const table = [](const char* name) { return Value(Object{{"table", name}}); };
  struct Case {
    const char* what;
    const char* existing;
    Array entries;
    const char* logged;
    Object options = Object();
  } const cases[] = {
    {"a table the set does not hold", "overwrite", Array{table("sales/nosuch")},
     "The backup set holds no table 'nosuch' of Hive database 'sales'"},
    {"beside one it holds", "overwrite", Array{table("sales/items"), table("sales/NoSuch")},
     "The backup set holds no table 'nosuch' of Hive database 'sales'"},
    {"loaded beside the live one", "rename", Array{table("sales/nosuch")},
     "The backup set holds no table 'nosuch' of Hive database 'sales'"},
    // Overwriting drops the whole database: archive (not in the set) would go.
    {"live tables the restore does not bring back", "overwrite", Array{table("sales/items"), table("sales/orders")},
     "Refused to overwrite Hive database 'sales': overwriting drops the whole database, and its tables 'archive' "
     "are not in this restore. Restore with the rename policy"},
    // REPL LOAD, which follows the drop, could not name the directory.
    {"a temporary directory HiveQL cannot carry", "overwrite", Array{Value(Object{{"database", "sales"}})},
     "The Hive restore temporary directory '/staging;pwn' cannot be named in HiveQL",
     Object{{"temp_dir", "/staging;pwn"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string const def = "def-tables-" + std::to_string(n++);
    std::size_t const tasks = served(REPL_RESTORE).size();
    Agent_Job_Run r = run({restore_definition_of(def, set, c.existing, c.entries, c.options)});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(r.logged(c.logged)) << r.err;
    EXPECT_TRUE(served("hadoop.hive.drop").empty());
    EXPECT_EQ(served(REPL_RESTORE).size(), tasks);
    EXPECT_EQ(tables_of("sales"), (Array{"items", "orders", "archive"}));
    EXPECT_EQ(fs_.cluster().read_file("/warehouse/sales.db/archive/000000_0"), "old\n");
    EXPECT_TRUE(renamed("sales").empty());
    EXPECT_FALSE(staging_left());
  }

  // Once the live database holds no other table, the same restore replaces
  // it, whatever the case of the names in the entries.
  Object state = hive_.state();
  state.at("databases").get_obj().at("sales").get_obj()["tables"] = Array{"items", "orders"};
  hive_.put_state(state);
  Agent_Job_Run r =
    run({restore_definition_of("def-tables-ok", set, "overwrite", Array{table("Sales/ITEMS"), table("SALES/orders")})});
  ASSERT_EQ(r.exit, 0) << r.err;
  std::vector<Object> const dropped = served("hadoop.hive.drop");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].at("name"), Value("sales"));
  EXPECT_EQ(tables_of("sales"), (Array{"items", "orders"}));
  EXPECT_EQ(data_of("sales", "orders"), "o1,pen\n");
  EXPECT_FALSE(staging_left());
}

TEST_F(Hive_Restore_Job, ATemporaryDirectoryThatIsNotAbsoluteIsRefusedBeforeAnythingIsWritten)
{
  Object const set = back_up_sales_and_hr();
  ASSERT_FALSE(set.empty());
  drop_databases({"hr"});
  auto const cluster_files = [this]() {
    std::vector<std::string> out;
    std::string const top = fs_.cluster().local_path("/");
    for (const auto& e : std::filesystem::recursive_directory_iterator(top))
      out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<std::string> const before = cluster_files();
  for (const char* temp_dir : {"rel", "staging/x", "/staging/../x"}) {
    SCOPED_TRACE(temp_dir);
    Agent_Job_Run r = run({restore_definition("def-temp", set, "overwrite", {"hr"}, Object{{"temp_dir", temp_dir}})});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(r.logged(std::string("The Hive restore temporary directory '") + temp_dir +
                         "' must be an absolute HDFS path without '..'."))
      << r.err;
    EXPECT_EQ(cluster_files(), before);
    EXPECT_EQ(databases().count("hr"), 0u);
  }
}

// Names and directories a restore definition carries reach the text log
// escaped: a newline or an escape sequence in one can neither begin a line
// that reads as an entry nor reach the operator's terminal.
TEST_F(Hive_Restore_Job, ControlCharactersInDefinitionValuesCannotForgeLogLines)
{
  Object const set = back_up_sales_and_hr();
  ASSERT_FALSE(set.empty());
  std::string const forged = "\r\n2024-01-01 00:00:00.000@LM_ERROR@forged\x1b[2J\x07\x7f";
  struct Case {
    const char* what;
    Array entries;
    Object options;
    const char* shown;  // enough of the value's log line to find it
  } const cases[] = {
    {"a temporary directory", Array{Value(Object{{"database", "sales"}})}, Object{{"temp_dir", "/staging" + forged}},
     "The Hive restore temporary directory '/staging?\?2024-01-01 00:00:00.000@LM_ERROR@forged?[2J?\?'"},
    {"a table", Array{Value(Object{{"table", "sales/items" + forged}})}, Object(),
     "no table 'items\\r\\n2024-01-01 00:00:00.000@lm_error@forged\\x1b[2j\\x07\\x7f'"},
    {"a database", Array{Value(Object{{"database", "sales" + forged}})}, Object(),
     "for database 'sales\\r\\n2024-01-01 00:00:00.000@lm_error@forged\\x1b[2j\\x07\\x7f'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Agent_Job_Run r =
      run({restore_definition_of("def-forged-" + std::to_string(n++), set, "overwrite", c.entries, c.options)});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(r.logged(c.shown)) << r.err;
    EXPECT_EQ(test_support::unsound_log_lines(r.err), std::vector<std::string>()) << r.err;
    EXPECT_TRUE(served("hadoop.hive.drop").empty());
    EXPECT_EQ(tables_of("sales"), (Array{"items", "orders", "archive"}));
  }
}

// A channel count no backup set is read with is refused as the definition
// is read: beeline never runs, so an overwrite drops nothing.
TEST_F(Hive_Restore_Job, AChannelCountNoSetIsReadWithIsRefusedBeforeAnythingIsDropped)
{
  Object const set = back_up_sales_and_hr();
  ASSERT_FALSE(set.empty());
  std::size_t const runs = hive_.invocations().size();
  for (const Value& channels : {Value(std::numeric_limits<unsigned long long>::max()), Value(1099511627776LL), Value(257)}) {
    SCOPED_TRACE(JSON_Dump(channels, false).str());
    Agent_Job_Run r =
      run({restore_definition("def-channels", set, "overwrite", SALES_AND_HR, Object{{"channels", channels}})});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(r.logged("in restore job options: not an integer from 0 to 256.")) << r.err;
  }
  std::vector<Object> const invocations = hive_.invocations();
  EXPECT_EQ(invocations.size(), runs);
  for (const Object& run : invocations) {
    auto const statements = run.find("statements");
    if (statements == run.end())
      continue;
    for (const Value& statement : statements->second.get_array()) {
      std::string upper = statement.get_str();
      std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
      EXPECT_EQ(upper.find("DROP"), std::string::npos) << statement.get_str();
    }
  }
  EXPECT_TRUE(served("hadoop.hive.drop").empty());
  EXPECT_EQ(tables_of("sales"), (Array{"items", "orders", "archive"}));
  EXPECT_EQ(tables_of("hr"), Array{"staff"});
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/sales.db/archive/000000_0"), "old\n");
  EXPECT_FALSE(staging_left());
}
