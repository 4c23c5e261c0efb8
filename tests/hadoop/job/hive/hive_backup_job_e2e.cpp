// Hive backup jobs end to end: `agent job` runs the backup executor over a
// "Hive" source; the real servant dumps through the beeline peer (which
// keeps its files in the fake HDFS cluster), backs the dumps and table
// directories up, and the Hive set lands in the backup-server peer's
// catalog.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "hadoop/common/agent_hadoop_errors.h"
#include "host/json/json_text.h"
#include "tests/hadoop/job/hive/hive_agent_jobs_fixture.h"

using agent_test::Agent_Job_Run;
using job_e2e::alert_text;
using job_e2e::alerts_of;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

typedef hive_jobs_test::Hive_Agent_Jobs Hive_Backup_Job;

}  // namespace

TEST_F(Hive_Backup_Job, TablesAndAWholeDatabaseOverTwoChannelsCommitAHiveSet)
{
  put_entries({"/cluster/hive/sales/items", "/cluster/hive/sales/orders", "/cluster/hive/sales/ghost",
               "/cluster/hive/hr"});
  Agent_Job_Run r = run({backup_definition("def-hive", "full", Object{{"channels", 2}}, "Hive")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(r.logged("The table 'ghost' of Hive database 'sales' does not exist")) << r.err;
  EXPECT_EQ(alerts_of(r, "def-hive"), std::vector<std::string>{alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE)});
  // The two tasks run side by side; each servant got one database.
  std::vector<Object> const tasks = served("hadoop.hive.repl.backup");
  std::vector<std::string> const ids = served_ids("hadoop.hive.repl.backup");
  ASSERT_EQ(tasks.size(), 2u);
  ASSERT_EQ(ids.size(), 2u);
  std::map<std::string, Value> by_task;
  for (std::size_t i = 0; i < tasks.size(); ++i)
    by_task[ids[i]] = tasks[i].at("databases");
  EXPECT_EQ(by_task, (std::map<std::string, Value>{{"backup-hive-0", Array{"hr"}}, {"backup-hive-1", Array{"sales"}}}));

  std::vector<Object> const sets = committed_sets();
  ASSERT_EQ(sets.size(), 1u);
  const Object& set = sets[0];
  EXPECT_EQ(set.at("extended_attrs").get_obj().at("hadoop_component"), Value("hive"));
  const Array& files = set.at("files").get_array();
  ASSERT_EQ(files.size(), 2u);
  std::vector<std::string> tables;
  for (const Value& t : set.at("tables").get_array())
    tables.push_back(t.get_obj().at("database").get_str() + "." + t.get_obj().at("table").get_str());
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"hr.staff", "sales.items", "sales.orders"}));

  std::map<std::string, std::string> const content = read_set(set);
  EXPECT_EQ(content.at("warehouse/sales.db/items/000000_0"), "pen,2\n");
  EXPECT_EQ(content.at("warehouse/hr.db/staff/000000_0"), "ann\n");
  EXPECT_EQ(content.count("warehouse/sales.db/archive/000000_0"), 0u);
  std::size_t metadata = 0;
  for (const auto& f : content)
    metadata += f.first.rfind("user/hive/repl/", 0) == 0;
  // hr whole: its dump (3 files); sales: _dumpmetadata, its _metadata, items and orders.
  EXPECT_EQ(metadata, 3u + 4u);
  // Each dump directory the set names is gone from HDFS.
  for (const Value& f : files)
    EXPECT_FALSE(fs_.cluster().exists(f.get_obj().at("dump_dir_path").get_str())) << JSON_Dump(f, false).str();
  EXPECT_FALSE(dumps_left());
}

TEST_F(Hive_Backup_Job, OnlyTheDefaultDatabaseAFailedDumpOrAFailedTaskFailTheRun)
{
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    Array faults;
    std::size_t tasks;  // dump requests the servants receive
  } const cases[] = {
    {"entries naming only default", {"/cluster/hive/default", "/cluster/hive/default/t1"}, Array(), 0},
    // The task answers, its result for hr says the dump failed.
    {"a failed REPL DUMP", {"/cluster/hive/hr"}, Array{Object{{"match", "REPL DUMP"}, {"fault", "hs2"}}}, 1},
    // HiveServer2 is never reached: the task itself fails.
    {"a failed task", {"/cluster/hive/sales", "/cluster/hive/hr"}, Array{Object{{"fault", "hs2"}}}, 2},
  };
  std::size_t served_before = 0;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_entries(c.entries);
    hive_.set_faults(c.faults);
    std::string const def = "def-fail-" + std::to_string(n++);
    Agent_Job_Run r = run({backup_definition(def, "full", Object{{"channels", 2}}, "Hive")});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(alerts_of(r, def), (std::vector<std::string>{alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE),
                                                          alert_text(AGENT_HADOOP_ERROR_FAILED_TO_REPL_DUMP_HIVE)}));
    std::size_t const served_now = served("hadoop.hive.repl.backup").size();
    EXPECT_EQ(served_now - served_before, c.tasks);
    served_before = served_now;
    EXPECT_TRUE(committed_sets().empty());
    EXPECT_FALSE(dumps_left());
  }
}

TEST_F(Hive_Backup_Job, EntriesNameDatabasesAndTablesInAnyCase)
{
  // Hive keeps its names in lower case; the entries are matched and dumped
  // in that form.
  put_entries({"/cluster/hive/Sales/ITEMS", "/cluster/hive/SALES/Orders", "/cluster/hive/HR", "/cluster/hive/Default"});
  Agent_Job_Run r = run({backup_definition("def-case", "full", Object{{"channels", 1}}, "Hive")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_FALSE(r.logged("does not exist")) << r.err;
  std::vector<Object> const tasks = served("hadoop.hive.repl.backup");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].at("databases"), Value(Array{"hr", "sales"}));

  std::vector<Object> const sets = committed_sets();
  ASSERT_EQ(sets.size(), 1u);
  std::vector<std::string> tables;
  for (const Value& t : sets[0].at("tables").get_array())
    tables.push_back(t.get_obj().at("database").get_str() + "." + t.get_obj().at("table").get_str());
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"hr.staff", "sales.items", "sales.orders"}));
  std::map<std::string, std::string> const content = read_set(sets[0]);
  EXPECT_EQ(content.at("warehouse/sales.db/items/000000_0"), "pen,2\n");
  EXPECT_EQ(content.at("warehouse/sales.db/orders/000000_0"), "o1,pen\n");
  EXPECT_EQ(content.at("warehouse/hr.db/staff/000000_0"), "ann\n");
  EXPECT_EQ(content.count("warehouse/sales.db/archive/000000_0"), 0u);
  EXPECT_FALSE(dumps_left());
}
