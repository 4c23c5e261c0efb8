// The parallel export and replay handlers in this process against the
// `hbase` stand-in, with a real activity record: what each table did, the
// reply's order and lists, cancellation, and the refusals that are always
// answered.

#include <gtest/gtest.h>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "hadoop/servant/hbase/export_snapshot_handler.h"
#include "hadoop/servant/hbase/wal_replay_handler.h"
#include "host/job/job_activity.h"
#include "host/json/json_text.h"
#include "testing/fakehdfs/store/layout.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using test_support::make_request;

namespace {

// The fixture opens an activity record for this id only, so requests naming any other id find no
// record.
const char* const JOB = "job-7";
const char* const EXPORT_DIR = "/backup/snapshot_job_1_J";

// Places the peer's HDFS tree in the per-test temporary directory. attrs() reads metadata from the
// "meta" subtree of that same directory.
test_peers::HBase_Peer::Options in_tree(const test_support::Temp_Dir& dir)
{
  test_peers::HBase_Peer::Options o;
  o.hdfs_tree = dir / "tree";
  return o;
}

// Reads a whole file into a string. A file that cannot be opened yields an empty string, which
// loads_json then fails to parse.
std::string read_file(const std::string& path)
{
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// cluster_ and root_dir_ are declared before peer_ and root_, so both temporary directories exist
// before the peer and the environment variable use them.
class Parallel_Handlers : public ::testing::Test {
protected:
  // Opens the activity record for JOB with mode 0750, initializes it and marks it running. The
  // handlers read this state, and CancellingStopsFurtherTables changes it in the middle of a run.
  Parallel_Handlers()
    : peer_(in_tree(cluster_)), root_("VANTREL3_ROOT", root_dir_.path()), env_(peer_)
  {
    EXPECT_EQ(act_.open(JOB, true, true, 0750), 0);
    act_->init();
    act_->state = JOB_STATE_RUNNING;
  }

  void make_tables(int n) { peer_.create_tables("ns1", n); }

  // Sets the fields every parallel request carries: info, job id, the local framework and parallel
  // 2. The builders apply their overrides after this, so any of these can be replaced.
  static Object base(Object own)
  {
    own["info"] = Object{{"uuid", "hb-1"}, {"cluster_uuid", "c-1"}};
    own["job_def_id"] = JOB;
    own["mapreduce_framework"] = "local";
    own["parallel"] = 2;
    return own;
  }

  // Builds n items for ns1:t1…tn, with a snapshot name per table; for example, n = 2 gives
  // t1/ns1-t1-kelvora-x and t2/ns1-t2-kelvora-x. With n = 0 the list is empty, so an override can
  // supply its own items.
  static Value export_params(int n, Object overrides = {})
  {
    Array items;
    for (int i = 1; i <= n; ++i) {
      std::string const t = "t" + std::to_string(i);
      items.push_back(Object{{"namespace", "ns1"}, {"table", t}, {"snapshot", "ns1-" + t + "-kelvora-x"}});
    }
    Object p = base({{"items", items}, {"export_snapshot_dir_path", EXPORT_DIR}});
    for (auto& kv : overrides)
      p[kv.first] = kv.second;
    return Value(p);
  }

  // Every item asks for the WAL window from 500 to 2000 ms, which the replay log line echoes back.
  static Value replay_params(int n, Object overrides = {})
  {
    Array items;
    for (int i = 1; i <= n; ++i)
      items.push_back(Object{{"hbase_namespace", "ns1"},
                             {"table", "t" + std::to_string(i)},
                             {"wal_start_ms_timestamp", 500},
                             {"wal_end_ms_timestamp", 2000}});
    Object p = base({{"items", items}, {"wal_log_dir_path", "/hbase/WALs"}, {"export_dir_path", "/backup/wal"}});
    for (auto& kv : overrides)
      p[kv.first] = kv.second;
    return Value(p);
  }

  int serve(JSON_RPC_Handler& h, const Value& p)
  {
    channel_.clear();
    return h.handle_object(channel_.weak(), make_request("m", p));
  }

  // The fake HDFS attributes of a path the tools wrote.
  Object attrs(const std::string& hdfs_path) const
  {
    fakehdfs::Hdfs_Path p;
    int err = 0;
    EXPECT_TRUE(fakehdfs::parse_hdfs_path(hdfs_path, "/", p, err)) << hdfs_path;
    Value v;
    EXPECT_TRUE(loads_json(read_file(fakehdfs::attrs_file(cluster_ / "meta", p.parts)), v)) << hdfs_path;
    return v.type() == json_spirit::obj_type ? v.get_obj() : Object();
  }

  test_support::Temp_Dir cluster_;
  test_support::Temp_Dir root_dir_;
  test_peers::HBase_Peer peer_;
  test_support::Scoped_Env root_;
  test_peers::HBase_Peer_Env env_;
  Job_Activity_Handle act_;
  test_support::Capture_Channel channel_;
  test_support::Log_Capture log_;
};

// Reads the name of the user running the test from the password database. This is the expected
// owner of the files the tools write.
std::string os_user() { return ::getpwuid(::getuid())->pw_name; }

TEST_F(Parallel_Handlers, ExportListsTablesAsTheyFinishAndLeavesNoSnapshot)
{
  make_tables(5);
  // t1 still exports when the scheduler's timed pass hands out t2, so the
  // others finish first.
  peer_.set_table_cost("ns1:t1", 8.0);
  hbase::JSON_RPC_Export_Snapshot_Handler h;
  // The handler returns 0 once it has replied. The result has success and one item for each table.
  EXPECT_EQ(serve(h, export_params(5)), 0);
  Object const result = channel_.result().get_obj();
  EXPECT_EQ(result.at("success"), Value(true));
  const Array& items = result.at("items").get_array();
  ASSERT_EQ(items.size(), 5u);
  std::vector<std::string> replied;
  for (const Value& item : items) {
    const Object& o = item.get_obj();
    replied.push_back("ns1:" + o.at("table").get_str());
    // Each item's path is EXPORT_DIR/snapshot, and that directory holds the copied .hbase-snapshot
    // tree.
    std::string const path = o.at("export_hdfs_path").get_str();
    EXPECT_EQ(path, std::string(EXPORT_DIR) + "/" + o.at("snapshot").get_str());
    EXPECT_TRUE(peer_.exists(path + "/.hbase-snapshot/" + o.at("snapshot").get_str())) << path;
    EXPECT_FALSE(o.at("snapshot_create_time").get_str().empty());
  }
  // Completion order, not request order: the slow t1, asked for first,
  // is not answered first. Tables that end within moments of each other
  // may be answered in either order (the peer logs its end before the
  // process is reaped), and how many overtake t1 depends on the machine's
  // load, so only that and the whole set are asserted.
  EXPECT_NE(replied.front(), "ns1:t1");
  // Sorting both lists checks that every table the peer logged as ended was answered exactly once,
  // whatever the order of completion.
  std::vector<std::string> ended = peer_.tables_with("end");
  std::sort(ended.begin(), ended.end());
  std::vector<std::string> sorted_replied = replied;
  std::sort(sorted_replied.begin(), sorted_replied.end());
  EXPECT_EQ(sorted_replied, ended);
  // No source snapshot is left behind after export.
  EXPECT_FALSE(peer_.exists("/hbase/.hbase-snapshot/ns1-t1-kelvora-x"));
  for (int i = 1; i <= 5; ++i)
    EXPECT_FALSE(peer_.exists("/hbase/.hbase-snapshot/ns1-t" + std::to_string(i) + "-kelvora-x"));
  // parallel 2 gives 2 threads for 5 items.
  EXPECT_TRUE(log_.contains(LM_INFO, "Activating 2 thread(s) to create and export snapshots, count = 5.\n"));

  // Output of the user the tools run as, with the modes the cluster's
  // umask gives.
  std::string const copied = std::string(EXPORT_DIR) + "/ns1-t2-kelvora-x/.hbase-snapshot/ns1-t2-kelvora-x";
  // The copied directory has mode 755 and is owned by the OS user; its manifest has mode 644.
  EXPECT_EQ(attrs(copied).at("permission"), Value("755"));
  EXPECT_EQ(attrs(copied).at("owner"), Value(os_user()));
  EXPECT_EQ(attrs(copied + "/data.manifest").at("permission"), Value("644"));
}

TEST_F(Parallel_Handlers, AFailedExportStillDeletesItsSnapshot)
{
  make_tables(3);
  peer_.set_table_cost("ns1:t2", 0, "injected export failure");
  hbase::JSON_RPC_Export_Snapshot_Handler h;
  // A negative parallel value runs 1 thread, as the log line checks. The failure on t2 leaves two
  // items and success false, but t2's snapshot is still deleted.
  EXPECT_EQ(serve(h, export_params(3, {{"parallel", -5}})), 0);
  Object const result = channel_.result().get_obj();
  EXPECT_EQ(result.at("success"), Value(false));
  EXPECT_EQ(result.at("items").get_array().size(), 2u);
  EXPECT_FALSE(peer_.exists("/hbase/.hbase-snapshot/ns1-t2-kelvora-x"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to export HBase snapshot 'ns1-t2-kelvora-x' to HDFS '" +
                                        std::string(EXPORT_DIR) + "/ns1-t2-kelvora-x'.\n"));
  EXPECT_TRUE(log_.contains(LM_INFO, "Activating 1 thread(s) to create and export snapshots, count = 3.\n"));
}

TEST_F(Parallel_Handlers, ReplayReportsTheFailedTable)
{
  make_tables(3);
  peer_.set_table_cost("ns1:t2", 0, "injected replay failure");
  hbase::JSON_RPC_WAL_Replay_Handler h;
  // The request asks for yarn, yet every recorded argv carries -Dmapreduce.framework.name=local
  // and has no umask option.
  EXPECT_EQ(serve(h, replay_params(3, {{"mapreduce_framework", "yarn"}})), 0);
  Object const result = channel_.result().get_obj();
  EXPECT_EQ(result.at("success"), Value(false));
  EXPECT_EQ(result.at("items").get_array().size(), 2u);
  const Array& failed = result.at("failed_items").get_array();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].get_obj().at("table"), Value("t2"));
  // The failed item's path is export_dir_path/namespace/table.
  EXPECT_EQ(failed[0].get_obj().at("path"), Value("/backup/wal/ns1/t2"));
  EXPECT_FALSE(failed[0].get_obj().at("wal_start_time").get_str().empty());
  EXPECT_TRUE(log_.contains(
    LM_ERROR, "Failed to replay WAL log for the HBase table 'ns1:t2'. wal_start_time: 500, wal_end_time: 2000.\n"));
  for (const Object& run : peer_.invocations()) {
    std::string const argv = JSON_Dump(run.at("argv"), false).str();
    EXPECT_NE(argv.find("-Dmapreduce.framework.name=local"), std::string::npos) << argv;
    EXPECT_EQ(argv.find("fs.permissions.umask-mode"), std::string::npos) << argv;
  }
  EXPECT_EQ(attrs("/backup/wal/ns1/t1").at("permission"), Value("755"));
}

TEST_F(Parallel_Handlers, CancellingStopsFurtherTables)
{
  make_tables(5);
  // One worker: while the second table exports (held until the state is
  // written), nothing else can be handed out, so the state is seen before
  // any further table.
  peer_.hold_table("ns1:t2");
  hbase::JSON_RPC_Export_Snapshot_Handler h;
  std::thread serving([&] { serve(h, export_params(5, {{"parallel", 1}})); });
  // Polls every 10 ms, for at most 6000 rounds (60 s), until the second table has started.
  for (int i = 0; i < 6000 && peer_.tables_with("start").size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The state is set to canceling before t2 is released, so the single worker sees it before it
  // can take t3.
  act_->state = JOB_STATE_CANCELING;
  peer_.release_table("ns1:t2");
  serving.join();
  // Only t1 and t2 ever start, and exactly two snapshot commands reach the shell.
  EXPECT_EQ(peer_.tables_with("start"), (std::vector<std::string>{"ns1:t1", "ns1:t2"}));
  std::size_t snapshots = 0;
  for (const Object& run : peer_.invocations())
    snapshots += run.at("stdin").get_str().rfind("snapshot ", 0) == 0;
  EXPECT_EQ(snapshots, 2u);
  EXPECT_EQ(channel_.result().get_obj().at("success"), Value(false));
  EXPECT_EQ(channel_.result().get_obj().at("items").get_array().size(), 2u);

  // A job cancelled before the request: nothing runs, the reply is empty.
  peer_.clear_invocations();
  // The state is still canceling, so a new export or replay runs nothing and replies success false
  // with empty lists; replay also includes failed_items.
  EXPECT_EQ(serve(h, export_params(2)), 0);
  EXPECT_EQ(channel_.result(), Value(Object{{"success", false}, {"items", Array{}}}));
  hbase::JSON_RPC_WAL_Replay_Handler replay;
  EXPECT_EQ(serve(replay, replay_params(2)), 0);
  EXPECT_EQ(channel_.result(), Value(Object{{"success", false}, {"items", Array{}}, {"failed_items", Array{}}}));
  EXPECT_TRUE(peer_.invocations().empty());
}

// Names in an item become parts of the tools' output paths: one that
// would lead elsewhere fails its table before any tool runs.
TEST_F(Parallel_Handlers, ItemsNamingAPathElsewhereRunNoTool)
{
  make_tables(1);
  Array items = replay_params(1).get_obj().at("items").get_array();
  // This table name would lead the output path out of the export directory. Its table fails, and
  // failed_items holds it.
  items[0].get_obj()["table"] = "../../hbase";
  hbase::JSON_RPC_WAL_Replay_Handler replay;
  EXPECT_EQ(serve(replay, replay_params(0, {{"items", items}})), 0);
  EXPECT_EQ(channel_.result().get_obj().at("success"), Value(false));
  EXPECT_EQ(channel_.result().get_obj().at("failed_items").get_array().size(), 1u);

  Array exports = export_params(1).get_obj().at("items").get_array();
  // A snapshot name with a path fails its item, so the export reply has no items.
  exports[0].get_obj()["snapshot"] = "../../hbase/x";
  hbase::JSON_RPC_Export_Snapshot_Handler exporter;
  EXPECT_EQ(serve(exporter, export_params(0, {{"items", exports}})), 0);
  EXPECT_EQ(channel_.result(), Value(Object{{"success", false}, {"items", Array{}}}));
  EXPECT_TRUE(peer_.invocations().empty());
}

TEST_F(Parallel_Handlers, RefusalsAreAlwaysAnswered)
{
  Array many;
  // 1025 items is over the limit for both handlers.
  for (int i = 0; i < 1025; ++i)
    many.push_back(Object{{"namespace", "ns1"}, {"table", "t" + std::to_string(i)}, {"snapshot", "s"}});
  Array many_tables;
  for (int i = 0; i < 1025; ++i)
    many_tables.push_back(Object{{"hbase_namespace", "ns1"}, {"table", "t" + std::to_string(i)},
                                 {"wal_start_ms_timestamp", 500}, {"wal_end_ms_timestamp", 2000}});
  Array late_zero = replay_params(2).get_obj().at("items").get_array();
  // The second item's end bound of 0 makes the whole request invalid.
  late_zero[1].get_obj()["wal_end_ms_timestamp"] = 0;

  hbase::JSON_RPC_Export_Snapshot_Handler exporter;
  hbase::JSON_RPC_WAL_Replay_Handler replay;
  struct Case {
    const char* name;
    JSON_RPC_Handler& handler;
    Value params;
    int code;
    const char* message;
  } const cases[] = {
    {"1025 items", exporter, export_params(0, {{"items", many}}), -32602, "Too many items"},
    {"1025 tables", replay, replay_params(0, {{"items", many_tables}}), -32602, "Too many items"},
    {"a zero window bound", replay, replay_params(0, {{"items", late_zero}}), -32602, "Invalid WAL time window"},
    {"a negative window bound", replay,
     replay_params(0, {{"items", Array{Object{{"table", "t1"}, {"wal_start_ms_timestamp", -1},
                                              {"wal_end_ms_timestamp", 5}}}}}),
     -32602, "Invalid WAL time window"},
    {"a job without record", exporter, export_params(1, {{"job_def_id", "job-8"}}), -32603,
     "Failed to open activity object of job"},
    {"a replay for a job without record", replay, replay_params(1, {{"job_def_id", "job-8"}}), -32603,
     "Failed to open activity object of job"},
    {"a job id with a path", replay, replay_params(1, {{"job_def_id", "../job-7"}}), -32602, "Invalid job_def_id"},
    {"an empty job id", exporter, export_params(1, {{"job_def_id", ""}}), -32602, "Invalid job_def_id"},
    {"a relative export directory", exporter, export_params(1, {{"export_snapshot_dir_path", "backup/x"}}), -32602,
     "Invalid export_snapshot_dir_path"},
    {"an export directory with dot-dot", replay, replay_params(1, {{"export_dir_path", "/backup/../hbase"}}), -32602,
     "Invalid WAL or export directory"},
    {"a WAL directory with an option", replay, replay_params(1, {{"wal_log_dir_path", "-Dx=y"}}), -32602,
     "Invalid WAL or export directory"},
    {"no params", exporter, Value(Object{{"items", Array{}}}), -32602, "Failed to get params"},
  };
  // Every refusal is answered with return 0, never dropped. Params problems give -32602, and a
  // missing activity record gives -32603.
  for (const Case& c : cases) {
    EXPECT_EQ(serve(c.handler, c.params), 0) << c.name;
    EXPECT_EQ(channel_.error_code(), c.code) << c.name;
    EXPECT_EQ(channel_.error_message(), c.message) << c.name;
  }
  EXPECT_TRUE(peer_.invocations().empty());
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to open activity object of job job-8.\n"));

  // Nothing to do is done at once.
  EXPECT_EQ(serve(exporter, export_params(0)), 0);
  EXPECT_EQ(channel_.result(), Value(Object{{"success", true}, {"items", Array{}}}));
  EXPECT_EQ(serve(replay, replay_params(0)), 0);
  EXPECT_EQ(channel_.result(), Value(Object{{"success", true}, {"items", Array{}}, {"failed_items", Array{}}}));
}

}  // namespace
