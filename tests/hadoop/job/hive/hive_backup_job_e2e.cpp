// Hive backup and restore jobs end to end: `agent job` runs the backup
// executor over a "Hive" source; the real servant dumps through the beeline
// peer (which keeps its files in the fake HDFS cluster), backs the dumps and
// table directories up, and the Hive set lands in the backup-server peer's
// catalog; a restore job of that set brings the databases back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "hadoop/common/agent_hadoop_errors.h"
#include "host/json/json_text.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/hadoop/job/backup_job_fixture.h"
#include "tests/hadoop/job/hive/hive_jobs_fixture.h"
#include "testing/hive/hive_peers.h"

using agent_test::Agent_Job_Run;
using job_e2e::alert_text;
using job_e2e::alerts_of;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class Hive_Backup_Job : public job_e2e::Backup_Job_Cluster {
protected:
  Hive_Backup_Job() : hive_env_(hive_.hive_home()), record_file_(root_.root() + "/served.jsonl")
  {
    hive_jobs_test::use_recording_conf(root_, record_file_);
    hive_.keep_files_in(fs_.cluster().dir());
    hive_.add_database("default", "hdfs://ns1/warehouse", {});
    hive_.add_database("sales", "hdfs://ns1/warehouse/sales.db", {"items", "orders", "archive"});
    hive_.add_database("hr", "hdfs://ns1/warehouse/hr.db", {"staff"});
    fs_.cluster().write_file("/warehouse/sales.db/items/000000_0", "pen,2\n");
    fs_.cluster().write_file("/warehouse/sales.db/orders/000000_0", "o1,pen\n");
    fs_.cluster().write_file("/warehouse/sales.db/archive/000000_0", "old\n");
    fs_.cluster().write_file("/warehouse/hr.db/staff/000000_0", "ann\n");
    Object hive = hive_test::direct_record().dump();
    hive["uuid"] = "hive-e2e";
    hive["cluster_uuid"] = host_id_;
    Object const instance{{"uuid", "i-1"}, {"host_uuid", host_id_}, {"type", "Hadoop"},
                          {"extended_attrs", Object{{"type", "hive"}, {"hive_uuid", "hive-e2e"}}}};
    if (!backupd_->put_record("hive", "hive-e2e", JSON_Dump(Value(hive), false).str()) ||
        !backupd_->put_instances("resource-1", JSON_Dump(Value(Array{instance}), false).str()))
      throw std::runtime_error("cannot register the Hive service: " + backupd_->error());
    // The restore finds the Hive service in the cluster record.
    Object cluster = fs_.record();
    cluster["hives"] = Array{hive};
    if (!backupd_->put_record("cluster", host_id_, JSON_Dump(Value(cluster), false).str()))
      throw std::runtime_error("cannot register the cluster: " + backupd_->error());
  }

  Value restore_definition(const std::string& id, const Object& set, const char* existing) const
  {
    Object const source{{"name", "Hive"},
                        {"catalog_id", std::to_string(set.at("catalog_id").get_int64())},
                        {"entries", Array{Object{{"database", "sales"}}, Object{{"database", "hr"}}}}};
    return Value(Object{{"id", id},
                        {"type", 2},
                        {"host_id", host_id_},
                        {"source", source},
                        {"options", Object{{"channels", 2}, {"existing", existing}, {"temp_dir", "/staging"}}}});
  }

  void drop_databases()
  {
    Object state = hive_.state();
    Object& dbs = state.at("databases").get_obj();
    dbs.erase("sales");
    dbs.erase("hr");
    hive_.put_state(state);
    std::filesystem::remove_all(fs_.cluster().local_path("/warehouse/sales.db"));
    std::filesystem::remove_all(fs_.cluster().local_path("/warehouse/hr.db"));
  }

  Array tables_of(const std::string& database)
  {
    return hive_.state().at("databases").get_obj().at(database).get_obj().at("tables").get_array();
  }

  void put_entries(const std::vector<std::string>& entries)
  {
    Object row{{"id", minor_resource_id_}, {"name", "warehouse"},
               {"extended_attrs", Object{{"entries", Array(entries.begin(), entries.end())}}}};
    ASSERT_TRUE(backupd_->put_minor_resource(minor_resource_id_, JSON_Dump(Value(row), false).str()));
  }

  bool dumps_left() const
  {
    std::filesystem::path const repl = const_cast<Hive_Backup_Job*>(this)->fs_.cluster().local_path("/user/hive/repl");
    return std::filesystem::exists(repl) && !std::filesystem::is_empty(repl);
  }

  test_peers::Hive_Peers hive_;
  hive_test::Agent_Env hive_env_;
  std::string const record_file_;
};

}  // namespace

TEST_F(Hive_Backup_Job, TablesAndAWholeDatabaseOverTwoChannelsCommitAHiveSet)
{
  put_entries({"/cluster/hive/sales/items", "/cluster/hive/sales/orders", "/cluster/hive/hr"});
  Agent_Job_Run r = run({backup_definition("def-hive", "full", Object{{"channels", 2}}, "Hive")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(alerts_of(r, "def-hive"), std::vector<std::string>{alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE)});
  EXPECT_EQ(hive_jobs_test::served(record_file_, "hadoop.hive.repl.backup").size(), 2u);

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
  EXPECT_FALSE(dumps_left());
}

TEST_F(Hive_Backup_Job, OnlyTheDefaultDatabaseOrAFailedDumpFailTheRun)
{
  put_entries({"/cluster/hive/default", "/cluster/hive/default/t1"});
  Agent_Job_Run r = run({backup_definition("def-default", "full", Object(), "Hive")});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(alerts_of(r, "def-default"), (std::vector<std::string>{alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE),
                                                                   alert_text(AGENT_HADOOP_ERROR_FAILED_TO_REPL_DUMP_HIVE)}));
  EXPECT_TRUE(hive_jobs_test::served(record_file_, "hadoop.hive.repl.backup").empty());

  put_entries({"/cluster/hive/hr"});
  hive_.set_faults(Array{Object{{"match", "REPL DUMP"}, {"fault", "hs2"}}});
  r = run({backup_definition("def-failed", "full", Object(), "Hive")});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(alerts_of(r, "def-failed"), (std::vector<std::string>{alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE),
                                                                  alert_text(AGENT_HADOOP_ERROR_FAILED_TO_REPL_DUMP_HIVE)}));
  EXPECT_TRUE(committed_sets().empty());
  EXPECT_FALSE(dumps_left());
}

TEST_F(Hive_Backup_Job, ARestoreJobBringsBackDroppedDatabasesAndTheSkipPolicyLeavesExistingOnes)
{
  put_entries({"/cluster/hive/sales/items", "/cluster/hive/sales/orders", "/cluster/hive/hr"});
  Agent_Job_Run r = run({backup_definition("def-hive", "full", Object{{"channels", 2}}, "Hive")});
  ASSERT_EQ(r.exit, 0) << r.err;
  std::vector<Object> const sets = committed_sets();
  ASSERT_EQ(sets.size(), 1u);
  drop_databases();

  r = run({restore_definition("def-restore", sets[0], "overwrite")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(alerts_of(r, "def-restore").empty());
  EXPECT_EQ(tables_of("sales"), (Array{"items", "orders"}));
  EXPECT_EQ(tables_of("hr"), Array{"staff"});
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/sales.db/items/000000_0"), "pen,2\n");
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/sales.db/orders/000000_0"), "o1,pen\n");
  EXPECT_EQ(fs_.cluster().read_file("/warehouse/hr.db/staff/000000_0"), "ann\n");
  EXPECT_EQ(hive_.state().at("repaired").get_array().size(), 3u);
  std::filesystem::path const staging = fs_.cluster().local_path("/staging");
  EXPECT_TRUE(!std::filesystem::exists(staging) || std::filesystem::is_empty(staging));
  std::vector<Object> const tasks = hive_jobs_test::served(record_file_, "hadoop.hive.repl.restore");
  ASSERT_EQ(tasks.size(), 2u);
  for (const Object& t : tasks) {
    EXPECT_EQ(t.at("restore_params").get_array().size(), 1u);
    EXPECT_EQ(t.at("params").get_obj().count("access_key"), 0u);
  }

  r = run({restore_definition("def-skip", sets[0], "skip")});
  ASSERT_EQ(r.exit, 0) << r.err;
  std::vector<std::string> const skipped = alerts_of(r, "def-skip");
  EXPECT_EQ(skipped.size(), 2u);
  for (const std::string& a : skipped)
    EXPECT_EQ(a, alert_text(AGENT_HADOOP_INFO_SKIP_HIVE_DATABASE_RESTORE));
  EXPECT_EQ(hive_jobs_test::served(record_file_, "hadoop.hive.repl.restore").size(), 2u);
}
