// The HBase methods through `agent servant` → `starter` (with the shipped
// svc.conf) → libhadoop.so, against the `hbase` stand-in over a fake HDFS
// cluster's tree and a real ZooKeeper server: each method's reply or error,
// and what the peer holds afterwards. The parallel export and replay read
// the job's activity record that this process writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "hadoop/hbase_client/shell_client.h"
#include "host/job/job_activity.h"
#include "testing/fakehdfs/fake_cluster.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "testing/zookeeper/zookeeper_fixture.h"
#include "tests/host/programs/agent/agent_runner.h"
#include "tests/support/scoped_env.h"
#include "tests/support/servant_root.h"

using agent_test::Agent_Run;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class HBase_Agent : public test_peers::ZooKeeper_Suite {
protected:
  // peer_ is built from cluster_, which is declared before it. The three environment variables
  // take their paths from peer_, which is declared before them, so they are set only once the peer
  // exists.
  HBase_Agent()
    : peer_(options(cluster_)), home_("HBASE_HOME", peer_.home()), java_("JAVA_HOME", peer_.java_home()),
      hadoop_("HADOOP_HOME", peer_.hadoop_home())
  {
    // The starter runs with the shipped hadoop.svc.conf from the source tree; libhdfs.conf points
    // libhdfs at the fake cluster.
    root_.use_conf(std::string(HADOOP_SOURCE_DIR) + "/host/programs/starter/hadoop.svc.conf");
    fakehdfs::Fake_Cluster::write_libhdfs_conf(root_.etc_dir() + "/libhdfs.conf");
  }

  static test_peers::HBase_Peer::Options options(const fakehdfs::Fake_Cluster& cluster)
  {
    test_peers::HBase_Peer::Options o;
    o.hdfs_tree = cluster.dir() + "/tree";
    // The peer's ZooKeeper quorum is the suite's running server.
    o.zookeeper = zk_->address();
    return o;
  }

  Agent_Run agent(const std::string& method, Object params)
  {
    // Every request carries the same HBase info object with its cluster uuid.
    params["info"] = Object{{"uuid", "hb-1"}, {"cluster_uuid", "c-1"}};
    return agent_test::run_agent_servant(root_.root(), method, params);
  }

  // The stdin of every shell run the servant started, in order.
  std::vector<std::string> shell_runs() const
  {
    std::vector<std::string> runs;
    for (const auto& run : peer_.invocations()) {
      // Only runs whose first argument is "shell" are kept; their stdin is the script the servant
      // sent.
      if (run.at("argv").get_array().at(0) == Value("shell"))
        runs.push_back(run.at("stdin").get_str());
    }
    return runs;
  }

  // Tables ns1:t1 .. ns1:tN; the job's record says running.
  void make_tables(int n)
  {
    peer_.create_tables("ns1", n);
    // Opens the job's activity record and marks it running. The export and replay read this state,
    // and later tests change it.
    ASSERT_EQ(act_.open(JOB, true, true, 0750), 0);
    act_->init();
    act_->state = JOB_STATE_RUNNING;
  }

  static Object export_params(int n, int parallel)
  {
    Array items;
    // Items t1 to tn, each with the snapshot name snapshot() gives it; for example, t3 gets
    // "ns1-t3-kelvora-e2e".
    for (int i = 1; i <= n; ++i) {
      std::string const t = "t" + std::to_string(i);
      items.push_back(Object{{"namespace", "ns1"}, {"table", t}, {"snapshot", snapshot(t)}});
    }
    return Object{{"job_def_id", JOB}, {"mapreduce_framework", "local"}, {"parallel", parallel},
                  {"export_snapshot_dir_path", EXPORT_DIR}, {"items", items}};
  }

  static std::string snapshot(const std::string& table) { return "ns1-" + table + "-kelvora-e2e"; }

  static constexpr const char* JOB = "def-hbase-e2e";
  static constexpr const char* EXPORT_DIR = "/backup/snapshot_job_1_J";

  test_support::Servant_Root root_;
  fakehdfs::Fake_Cluster cluster_;
  test_peers::HBase_Peer peer_;
  test_support::Scoped_Env home_;
  test_support::Scoped_Env java_;
  test_support::Scoped_Env hadoop_;
  Job_Activity_Handle act_;
};

TEST_F(HBase_Agent, ListingReadsZooKeeperAndFallsBackToTheShell)
{
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; create 't0', 'cf'"), 0);
  // The tables are set up through the shell, so the invocations are cleared afterwards; later
  // counts then show only the servant's shell runs.
  peer_.clear_invocations();
  Agent_Run run = agent("hadoop.hbase.list", Object{{"type", "table"}, {"namespace", "ns1"}});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, Value(Object{{"tables", Array{Object{{"name", "t1"}}}}}));
  run = agent("hadoop.hbase.list", Object{{"type", "namespace"}});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out.get_obj().at("namespaces").get_array().size(), 2u);  // default and ns1, not hbase
  // ZooKeeper answered both listings, so no shell was started.
  EXPECT_TRUE(shell_runs().empty());

  // ZooKeeper stopped: the shell answers.
  test_peers::ZooKeeper_Fixture other;
  ASSERT_TRUE(other.start()) << other.error();
  // The site now names a second ZooKeeper that is stopped at once, so the servant's ZooKeeper
  // lookup fails. The single "list" shell run then returns every table with its namespace prefix.
  peer_.write_site({{"hbase.security.authentication", "simple"}, {"hbase.zookeeper.quorum", other.address()}});
  other.stop();
  run = agent("hadoop.hbase.list", Object{{"type", "table"}});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, Value(Object{{"tables", Array{Object{{"name", "ns1:t1"}}, Object{{"name", "t0"}}}}}));
  EXPECT_TRUE(run.logged("Use ZK method failed, retrying with SHELL.")) << run.err;
  EXPECT_EQ(shell_runs(), std::vector<std::string>{"list\n"});

  // A Kerberos cluster is listed through the shell only.
  peer_.clear_invocations();
  // With Kerberos the live quorum is ignored: one shell run answers, and no ZooKeeper failure is
  // logged.
  peer_.write_site({{"hbase.security.authentication", "kerberos"}, {"hbase.zookeeper.quorum", zk_->address()}});
  run = agent("hadoop.hbase.list", Object{{"type", "namespace"}});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, Value(Object{{"namespaces", Array{Object{{"name", "default"}}, Object{{"name", "ns1"}}}}}));
  EXPECT_EQ(shell_runs(), std::vector<std::string>{"list_namespace\n"});
  EXPECT_FALSE(run.logged("Use ZK method failed"));
}

TEST_F(HBase_Agent, TheRestoreRoadChangesThePeer)
{
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; put 'ns1:t1', 'r1', 'cf:a', 'v1';"
                        "snapshot 'ns1:t1', 's1'"),
            0);
  // The snapshot is exported directly with the shell client and then deleted, so the import must
  // bring it back from /backup/exp.
  hbase::shell::Client const c(peer_.java_home(), peer_.hadoop_home(), peer_.home(), "", {}, 0);
  ASSERT_TRUE(c.export_snapshot("s1", "/backup/exp"));
  ASSERT_EQ(cluster_.read_file("/backup/exp/.hbase-snapshot/s1/data.manifest").empty(), false);
  ASSERT_EQ(peer_.shell("delete_snapshot 's1'"), 0);

  // The list mixes a non-string entry with the names, and the reply is still success.
  Agent_Run run = agent("hadoop.hbase.create.namespace", Object{{"namespaces", Array{"ns2", 1, "ns3"}}});
  EXPECT_EQ(run.out, Value(Object{{"success", true}})) << run.err;
  run = agent("hadoop.hbase.import.snapshot",
              Object{{"snapshot", "s1"}, {"copy_from", "hdfs://localhost:8020/backup/exp"}, {"copy_to", "/hbase"},
                     {"user", "hbase"}, {"group", "hadoop"}, {"chmod", 750}, {"mappers", 2},
                     {"clone_namespace", "ns2"}, {"clone_table", "t1"}});
  EXPECT_EQ(run.out, Value(Object{{"success", true}})) << run.err;
  EXPECT_EQ(peer_.cells("ns2:t1"), peer_.cells("ns1:t1"));
  fakehdfs::Entry_Status imported;
  // The integer 750 in "chmod" becomes the mode 0750 on the imported manifest, owned by
  // hbase:hadoop.
  ASSERT_TRUE(cluster_.status("/hbase/.hbase-snapshot/s1/data.manifest", imported));
  EXPECT_EQ(imported.owner, "hbase");
  EXPECT_EQ(imported.group, "hadoop");
  EXPECT_EQ(imported.permission, 0750);
  run = agent("hadoop.hbase.delete.snapshot", Object{{"snapshot", "s1"}});
  EXPECT_EQ(run.out, Value(Object{{"success", true}})) << run.err;
  EXPECT_FALSE(peer_.exists("/hbase/.hbase-snapshot/s1"));

  run = agent("hadoop.hbase.drop.table", Object{{"namespace", "ns1"}, {"table", "t1"}});
  EXPECT_EQ(run.out, Value(Object{{"success", true}})) << run.err;
  EXPECT_EQ(peer_.state().at("tables").get_obj().count("ns1:t1"), 0u);
  // Dropping a table that is already gone fails at disabling it, with -32602.
  run = agent("hadoop.hbase.drop.table", Object{{"namespace", "ns1"}, {"table", "t1"}});
  EXPECT_EQ(run.exit, 1);
  EXPECT_TRUE(run.logged("answered error -32602 'Failed to disable table'")) << run.err;

  cluster_.write_file("/incr/ns2/t1/cf/h1", "[[\"r2\", \"cf:a\", 7, \"v2\"]]");
  run = agent("hadoop.hbase.load.incr.hfile",
              Object{{"path", "/incr/ns2/t1"}, {"target_namespace", "ns2"}, {"target_table", "t1"}});
  EXPECT_EQ(run.out, Value(Object{{"success", true}})) << run.err;
  EXPECT_EQ(peer_.cells("ns2:t1").size(), 2u);

  std::string const server = "rs1.example,16020,1700000000000";
  run = agent("hadoop.hbase.wal.roll", Object{{"region_server_names", Array{server}}, {"flush", true}});
  EXPECT_EQ(run.out, Value(Object{{"success", true}})) << run.err;
  // The rolled WAL lands in oldWALs with the commas of the server name written as %2C.
  EXPECT_TRUE(peer_.exists("/hbase/oldWALs/rs1.example%2C16020%2C1700000000000.1700000000001"));
  run = agent("hadoop.hbase.wal.roll", Object{{"region_server_names", Array{"rs9.example,1,1"}}, {"flush", false}});
  // An unknown region server gives success false rather than an error.
  EXPECT_EQ(run.out, Value(Object{{"success", false}})) << run.err;

  peer_.clear_invocations();
  // A namespace containing a quote and "; exit" is refused before any tool is run.
  run = agent("hadoop.hbase.create.namespace", Object{{"namespaces", Array{"ns4'; exit"}}});
  EXPECT_TRUE(run.logged("answered error -32602 'Failed to create HBase namespace'")) << run.err;
  EXPECT_TRUE(peer_.invocations().empty());
}

TEST_F(HBase_Agent, ExportRepliesTablesAsTheyFinishAndLeavesNoSnapshot)
{
  make_tables(5);
  // One owner: the second table starts only at the timed pass, 3 s in, so
  // t1 (asked for first) is still exporting when the others finish.
  peer_.set_table_cost("ns1:t1", 4.0);
  Agent_Run run = agent("hadoop.hbase.export.snapshot", export_params(5, 2));
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out.get_obj().at("success"), Value(true)) << run.err;
  // Every one of the five tables is replied with its export path and an exported manifest, and no
  // snapshot of it is left in /hbase.
  const Array& items = run.out.get_obj().at("items").get_array();
  ASSERT_EQ(items.size(), 5u);
  std::vector<std::string> replied;
  for (const Value& item : items) {
    const Object& o = item.get_obj();
    std::string const table = o.at("table").get_str();
    replied.push_back("ns1:" + table);
    EXPECT_EQ(o.at("export_hdfs_path"), Value(std::string(EXPORT_DIR) + "/" + snapshot(table)));
    EXPECT_FALSE(cluster_.read_file(o.at("export_hdfs_path").get_str() + "/.hbase-snapshot/" + snapshot(table) +
                                    "/data.manifest")
                   .empty())
      << table;
    EXPECT_FALSE(peer_.exists("/hbase/.hbase-snapshot/" + snapshot(table))) << table;
  }
  // t1 is not replied first, so the items come in the order the tables finished, not the order in
  // which they were asked for.
  EXPECT_NE(replied.front(), "ns1:t1");
  std::vector<std::string> ended = peer_.tables_with("end");
  std::sort(ended.begin(), ended.end());
  std::sort(replied.begin(), replied.end());
  // Compared as sorted sets, the replied tables are exactly those the peer recorded as ended.
  EXPECT_EQ(replied, ended);
  EXPECT_TRUE(run.logged("Activating 2 thread(s) to create and export snapshots, count = 5.")) << run.err;
}

TEST_F(HBase_Agent, ReplayNamesTheFailedTable)
{
  make_tables(3);
  // Replaying t2 fails with the injected message, while t1 and t3 succeed.
  peer_.set_table_cost("ns1:t2", 0, "injected replay failure");
  Array items;
  for (const char* t : {"t1", "t2", "t3"})
    items.push_back(Object{{"hbase_namespace", "ns1"}, {"table", t}, {"wal_start_ms_timestamp", 500},
                           {"wal_end_ms_timestamp", 2000}});
  Agent_Run run = agent("hadoop.hbase.wal.replay",
                        Object{{"job_def_id", JOB}, {"mapreduce_framework", "yarn"}, {"parallel", 2},
                               {"wal_log_dir_path", "/hbase/WALs"}, {"export_dir_path", "/backup/wal"},
                               {"items", items}});
  ASSERT_EQ(run.exit, 0) << run.err;
  const Object& result = run.out.get_obj();
  EXPECT_EQ(result.at("success"), Value(false));
  EXPECT_EQ(result.at("items").get_array().size(), 2u);
  // The overall result is failure, yet the run exits 0. The two good tables are in items, and the
  // failed one is in failed_items with its export path "/backup/wal/ns1/t2".
  const Array& failed = result.at("failed_items").get_array();
  ASSERT_EQ(failed.size(), 1u) << run.err;
  EXPECT_EQ(failed[0].get_obj().at("table"), Value("t2"));
  EXPECT_EQ(failed[0].get_obj().at("path"), Value("/backup/wal/ns1/t2"));
  EXPECT_TRUE(run.logged("Failed to replay WAL log for the HBase table 'ns1:t2'. wal_start_time: 500, "
                         "wal_end_time: 2000."))
    << run.err;
  EXPECT_TRUE(peer_.exists("/backup/wal/ns1/t1"));
  EXPECT_TRUE(peer_.exists("/backup/wal/ns1/t3"));
}

TEST_F(HBase_Agent, ExportStopsStartingTablesOnceTheJobIsBeingCanceled)
{
  make_tables(5);
  // One worker: while the second table exports (held until state 8 is
  // written) nothing else can be handed out, so state 8 is seen before any
  // further table.
  peer_.hold_table("ns1:t2");
  Agent_Run run;
  // The agent runs on its own thread while this one polls, for up to 6000 passes of 10 ms, until
  // two tables have started.
  std::thread serving([&] { run = agent("hadoop.hbase.export.snapshot", export_params(5, 1)); });
  for (int i = 0; i < 6000 && peer_.tables_with("start").size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The canceling state must be written before t2 is released, so the worker sees it before taking
  // t3.
  act_->state = JOB_STATE_CANCELING;
  peer_.release_table("ns1:t2");
  serving.join();
  // Only t1 and t2 ever started. Both are in items although success is false, and no snapshot of
  // t1 to t3 remains.
  EXPECT_EQ(peer_.tables_with("start"), (std::vector<std::string>{"ns1:t1", "ns1:t2"})) << run.err;
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out.get_obj().at("success"), Value(false));
  EXPECT_EQ(run.out.get_obj().at("items").get_array().size(), 2u);
  for (const char* t : {"t1", "t2", "t3"})
    EXPECT_FALSE(peer_.exists("/hbase/.hbase-snapshot/" + snapshot(t))) << t;
}

}  // namespace
