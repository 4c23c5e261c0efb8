// Backup jobs end to end: `agent job` runs the module's backup executor
// against the backup-server peer, the real "hadoop" servant and the fake
// cluster, and the sets it commits are what the peer's catalog shows.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "hadoop/common/agent_hadoop_errors.h"
#include "host/job/job_state.h"
#include "host/mtf/mtf_name.h"
#include "tests/hadoop/job/backup_job_fixture.h"
#include "tests/hadoop/servant/set_contents.h"
#include "tests/support/process_threads.h"
#include "testing/fakehdfs/store/snapshots.h"

using agent_test::Agent_Job_Run;
using job_e2e::activity_of;
using job_e2e::alert_text;
using job_e2e::alerts_of;
using job_e2e::in_job_log;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// The processes that `parent` started, from any of its threads.
std::vector<pid_t> children_of(pid_t parent)
{
  std::vector<pid_t> out;
  std::string const tasks = "/proc/" + std::to_string(parent) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr)
    return out;
  while (const dirent* task = ::readdir(dir)) {
    std::ifstream children(tasks + "/" + task->d_name + "/children");
    for (pid_t pid; children >> pid;)
      out.push_back(pid);
  }
  ::closedir(dir);
  return out;
}

// Fills the pipe that is `pid`'s standard output with lines of `filler`
// (one JSON event of no definition of the tests) until it takes no more;
// false when it could not be opened.
bool fill_stdout_pipe(pid_t pid, const std::string& filler)
{
  int const fd = ::open(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0)
    return false;
  // A write that does not fit whole is refused (it is shorter than
  // PIPE_BUF), so what is left is less than one line.
  while (::write(fd, filler.data(), filler.size()) == static_cast<ssize_t>(filler.size())) {
  }
  ::close(fd);
  return true;
}

class Backup_Job : public job_e2e::Backup_Job_Cluster {
protected:
  // The files of a small tree under /data, written into the cluster.
  std::map<std::string, std::string> write_tree()
  {
    std::map<std::string, std::string> files{{"data/a/one", "first file"},
                                             {"data/a/two", servant_test::pattern(200000, 3)},
                                             {"data/b/three", std::string(5000, 'x')}};
    for (const auto& f : files)
      fs_.cluster().write_file("/" + f.first, f.second);
    return files;
  }

  // The outcome events of `definition` end with `outcome` and "complete".
  static void expect_outcome(const Agent_Job_Run& run, const std::string& definition, const std::string& outcome)
  {
    std::vector<std::string> names = run.names(definition);
    ASSERT_GE(names.size(), 3u) << definition;
    EXPECT_EQ(names.front(), "start") << definition;
    EXPECT_EQ(names[names.size() - 2], outcome) << definition << ": " << run.err;
    EXPECT_EQ(names.back(), "complete") << definition;
  }

  // The "hadoop.backup" params as the agent's debug log shows them (the
  // servant call's masked dump, cut at 4096 characters).
  static std::string logged_request(const Agent_Job_Run& run)
  {
    std::smatch m;
    static const std::regex line(R"(called with 'hadoop\.backup': ([^\n]*))");
    return std::regex_search(run.err, m, line) ? m[1].str() : std::string();
  }

  // The piece names of a set of `channels` channels, as the writer names
  // its files.
  std::vector<std::string> piece_names(const std::string& minor, std::uint32_t seq, std::uint32_t channels)
  {
    std::vector<std::string> out;
    for (std::uint32_t c = channels < 2 ? 0 : 1; c <= (channels < 2 ? 0 : channels); ++c) {
      std::string data, cat;
      MTF::mtf_name(minor, seq, c, data);
      MTF::cat_name(minor, seq, c, cat);
      out.push_back(data);
      out.push_back(cat);
    }
    return out;
  }

  // The name of the one snapshot of `dir`, or empty when it has none or
  // several.
  std::string only_snapshot_of(const std::string& dir)
  {
    fakehdfs::Snapshot_Index index;
    if (!fakehdfs::load_snapshot_index(fs_.cluster().layout(), index))
      return std::string();
    const fakehdfs::Snapshottable_Dir* d = index.find(dir);
    return d != nullptr && d->snapshots.size() == 1 ? d->snapshots[0].name : std::string();
  }

  // A read held in the middle of a file of a snapshot of /data.
  static fakehdfs::Fault held_read_mid_snapshot_file()
  {
    fakehdfs::Fault mid_file;
    mid_file.op = "read";
    mid_file.path = "/data/.snapshot";
    mid_file.after_bytes = 10000;
    mid_file.hold = true;
    return mid_file;
  }

  // The event of a run that waits for another run of its resource.
  static bool says_it_waits(const Object& e)
  {
    return e.at("event").get_str() == "log" &&
           e.at("text").get_str().find("the backup waits for it to end") != std::string::npos;
  }

  static std::vector<std::string> names_of(const Array& pieces)
  {
    std::vector<std::string> out;
    for (const Value& p : pieces)
      out.push_back(p.get_obj().at("name").get_str());
    return out;
  }
};

TEST_F(Backup_Job, FullRunThenIncrementalRunChainInTheCatalog)
{
  std::map<std::string, std::string> files = write_tree();
  fs_.cluster().write_file("/data/a/part._COPYING_", "still being written");
  fs_.cluster().write_file("/data/b/scratch.tmp", "excluded by the resource");
  put_minor_resource({"*.tmp"});

  // Run 1: no previous instance, so a full set whatever the definition says.
  Value def1 = backup_definition("def-chain", "incremental", Object{{"channels", 2}});
  def1.get_obj()["dest_rate_limits"] =
    Array{Value(Object{{"start_time", 0}, {"end_time", 86399}, {"max_bytes_per_second", 1 << 30}})};
  Agent_Job_Run first = run({def1});
  ASSERT_EQ(first.exit, 0) << first.err;
  expect_outcome(first, "def-chain", "success");
  EXPECT_EQ(alerts_of(first, "def-chain"),
            std::vector<std::string>{alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE)});
  std::vector<std::string> const names = first.names("def-chain");
  EXPECT_NE(std::find(names.begin(), names.end(), "progress"), names.end());
  std::string const act1 = activity_of(first, "def-chain");
  std::string const request1 = logged_request(first);
  EXPECT_NE(request1.find(R"("subtype":"full")"), std::string::npos) << request1;
  EXPECT_NE(request1.find(R"("last_seq":0)"), std::string::npos) << request1;
  EXPECT_NE(request1.find(R"("exclusion":["*.tmp","*._COPYING_"])"), std::string::npos) << request1;
  EXPECT_NE(request1.find(R"("dest_rate_limits":[{"end_time":86399,"max_bytes_per_second":1073741824,"start_time":0}])"),
            std::string::npos)
    << request1;
  EXPECT_NE(request1.find(R"("device_uuid":"device-1")"), std::string::npos) << request1;

  std::vector<Object> sets = committed_sets();
  ASSERT_EQ(sets.size(), 1u);
  const Object& full = sets[0];
  std::string const uri1 = host_id_ + "/" + minor_resource_id_ + "/" + act1;
  EXPECT_EQ(full.at("uri").get_str(), uri1);
  EXPECT_EQ(full.at("module").get_str(), "file");
  EXPECT_EQ(full.at("uuid").get_str(), act1);
  EXPECT_EQ(full.at("incarnation").get_str(), act1);
  EXPECT_TRUE(full.at("parents").get_array().empty());
  EXPECT_EQ(full.at("type").get_str(), "full");
  EXPECT_EQ(full.at("channels").get_uint64(), 2u);
  EXPECT_EQ(full.at("hash_algorithm").get_str(), "xxh3-64");
  EXPECT_EQ(full.at("minor_resource_name").get_str(), "HDFS data");
  EXPECT_EQ(full.at("host").get_str(), "agent-e2e");
  EXPECT_EQ(full.at("extended_attrs").get_obj().at("snapshot"), Value(false));
  std::uint64_t source = 0;
  for (const auto& f : files)
    source += f.second.size();
  EXPECT_EQ(full.at("source_size").get_uint64(), source);
  EXPECT_GT(full.at("backup_set_size").get_uint64(), 0u);
  const Object& storage = full.at("storages").get_array().at(0).get_obj();
  EXPECT_EQ(storage.at("pool_uuid").get_str(), pool_uuid_);
  EXPECT_GT(storage.at("backup_set_storage_size").get_uint64(), 0u);
  std::uint32_t const seq1 = static_cast<std::uint32_t>(full.at("seq").get_uint64());
  EXPECT_EQ(names_of(full.at("pieces").get_array()), piece_names(minor_resource_id_, seq1, 2));
  // Neither the file being copied nor the resource's own exclusion is kept.
  servant_test::expect_files(files, read_set(full));

  // Run 2: the same definition again, now on top of run 1.
  fs_.cluster().write_file("/data/a/one", "changed since run 1");
  Agent_Job_Run second = run({backup_definition("def-chain", "incremental", Object{{"channels", 4}})});
  ASSERT_EQ(second.exit, 0) << second.err;
  expect_outcome(second, "def-chain", "success");
  EXPECT_TRUE(alerts_of(second, "def-chain").empty());
  std::string const request2 = logged_request(second);
  EXPECT_NE(request2.find(R"("subtype":"incremental")"), std::string::npos) << request2;
  EXPECT_NE(request2.find("\"last_seq\":" + std::to_string(seq1)), std::string::npos) << request2;

  sets = committed_sets();
  ASSERT_EQ(sets.size(), 2u);
  const Object& incr = sets[1];
  EXPECT_EQ(incr.at("uuid").get_str(), activity_of(second, "def-chain"));
  EXPECT_NE(incr.at("uuid").get_str(), act1);
  EXPECT_EQ(incr.at("parents").get_array(), (Array{Value(act1)}));
  EXPECT_EQ(incr.at("incarnation").get_str(), act1);
  EXPECT_EQ(incr.at("type").get_str(), "incremental");
  EXPECT_EQ(incr.at("uri").get_str(), uri1);
  // The chain keeps the channels of its full set.
  EXPECT_EQ(incr.at("channels").get_uint64(), 2u);
  EXPECT_EQ(incr.at("seq").get_uint64(), seq1 + 1u);
  EXPECT_EQ(names_of(incr.at("pieces").get_array()), piece_names(minor_resource_id_, seq1 + 1, 2));
}

TEST_F(Backup_Job, FailuresRaiseTheirAlertAndCommitNothing)
{
  write_tree();
  fs_.cluster().allow_snapshot("/data");
  struct Case {
    const char* what;
    Value definition;
    std::function<void()> arrange;
    std::uint64_t alert;
    const char* logged;
  } const cases[] = {
    {"the servant fails", backup_definition("def-servant", "full", Object{{"snapshot", true},
                                                                          {"storage_reserved_percent", 101}}),
     [] {}, AGENT_HADOOP_ERROR_FAILED_TO_BACKUP_DATA, "Failed to backup."},
    {"the cluster lookup fails", backup_definition("def-cluster", "full"),
     [this] { backupd_->fail("rest/hadoop/cluster", -1); }, AGENT_HADOOP_ERROR_FAILED_TO_GET_CLUSTER_INFO,
     "Failed to GET: /v5/r/hadoop/cluster"},
    {"a Hive source without a Hive service", backup_definition("def-hive", "full", Object(), "Hive"), [] {},
     AGENT_HADOOP_ERROR_FAILED_TO_REPL_DUMP_HIVE, "Failed to dump database by entries."},
    {"an HBase source without HBase service: no alert of its own", backup_definition("def-hbase", "full",
                                                                                     Object(), "HBase"),
     [] {}, 0, "Failed to get HBase info, resource_uuid = resource-1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    std::string const id = c.definition.get_obj().at("id").get_str();
    Agent_Job_Run r = run({c.definition});
    backupd_->clear_faults();
    EXPECT_EQ(r.exit, 1) << r.err;
    expect_outcome(r, id, "failure");
    std::vector<std::string> expected{alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE)};
    if (c.alert != 0)
      expected.push_back(alert_text(c.alert));
    EXPECT_EQ(alerts_of(r, id), expected);
    EXPECT_TRUE(r.logged(c.logged)) << r.err;
  }
  EXPECT_TRUE(committed_sets().empty());
}

// A stop ends the run canceled wherever it comes: between two reads of a
// file of the snapshot, or at the end of a file, so that the stop cuts the
// client's close of it short. Either way the run says it was stopped and
// blames no file.
TEST_F(Backup_Job, StopMidBackupEndsCanceledWithoutAlertOrCommit)
{
  std::map<std::string, std::string> const files = write_tree();
  fs_.cluster().allow_snapshot("/data");
  struct Case {
    const char* id;
    bool snapshot;
    const char* held_file;  // null: the first read below the snapshot
  } const cases[] = {
      {"def-stop", true, nullptr},
      {"def-stop-closing", false, "/data/a/one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string hold;
    if (c.held_file == nullptr) {
      hold = fs_test::hold_first_snapshot_read(fs_.cluster(), "/data");
    } else {
      // The read that finds the end of the file, after all its bytes.
      fakehdfs::Fault at_end;
      at_end.op = "read";
      at_end.path = c.held_file;
      at_end.after_bytes = static_cast<std::int64_t>(files.at(c.held_file + 1).size());
      at_end.hold = true;
      hold = fs_.cluster().add_fault(at_end);
    }
    bool held = false, canceling = false;
    Agent_Job_Run r = run({backup_definition(c.id, "full", Object{{"snapshot", c.snapshot}})}, [&](pid_t agent) {
      held = fs_.cluster().wait_held(hold);
      ::kill(agent, SIGTERM);
      canceling = wait_for_state(c.id, JOB_STATE_CANCELING);
      fs_.cluster().release(hold);
    });
    EXPECT_TRUE(held);
    EXPECT_TRUE(canceling);
    EXPECT_EQ(r.exit, 3) << r.err;
    expect_outcome(r, c.id, "canceled");
    job_e2e::expect_told_as_stopped(r, c.id, "/data");
    std::vector<std::string> alerts = alerts_of(r, c.id);
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), alert_text(AGENT_HADOOP_ERROR_FAILED_TO_BACKUP_DATA)), 0);
    EXPECT_FALSE(r.logged("Failed to backup.")) << r.err;
    EXPECT_TRUE(committed_sets().empty());
  }
}

TEST_F(Backup_Job, AServantThatDiesMidBackupFailsTheRunWithTheBackupAlert)
{
  write_tree();
  fs_.cluster().allow_snapshot("/data");
  std::string const hold = fs_test::hold_first_snapshot_read(fs_.cluster(), "/data");
  bool held = false;
  std::size_t killed = 0;
  Agent_Job_Run r = run({backup_definition("def-dies", "full", Object{{"snapshot", true}})}, [&](pid_t agent) {
    held = fs_.cluster().wait_held(hold);
    for (pid_t servant : children_of(agent))
      killed += ::kill(servant, SIGKILL) == 0;
    fs_.cluster().release(hold);
  });
  EXPECT_TRUE(held);
  EXPECT_EQ(killed, 1u);
  EXPECT_EQ(r.exit, 1) << r.err;
  expect_outcome(r, "def-dies", "failure");
  EXPECT_EQ(alerts_of(r, "def-dies"), (std::vector<std::string>{alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE),
                                                                alert_text(AGENT_HADOOP_ERROR_FAILED_TO_BACKUP_DATA)}));
  EXPECT_TRUE(r.logged("without a reply")) << r.err;
  EXPECT_TRUE(committed_sets().empty());
}

TEST_F(Backup_Job, StopEndsAMergeThatNeverEndsAndTheRunQueuedBehindIt)
{
  write_tree();
  ASSERT_TRUE(backupd_->set_merging(pool_uuid_, minor_resource_id_, -1));
  Value const state = backupd_->state();
  std::int64_t const queries = state.get_obj().at("merge_queries").get_int64();
  bool merging = false;
  Agent_Job_Run r = run({backup_definition("def-merge-1", "full"), backup_definition("def-merge-2", "full")},
                        [&](pid_t agent) {
                          merging = wait_for_merge_queries(queries + 1);
                          ::kill(agent, SIGTERM);
                        });
  backupd_->set_merging(pool_uuid_, minor_resource_id_, 0);
  EXPECT_TRUE(merging);
  EXPECT_EQ(r.exit, 3) << r.err;
  expect_outcome(r, "def-merge-1", "canceled");
  expect_outcome(r, "def-merge-2", "canceled");
  EXPECT_TRUE(r.logged("Stopped while the pool merges the data of minor resource")) << r.err;
  EXPECT_TRUE(r.logged("Stopped before taking the lock of minor resource")) << r.err;
  EXPECT_TRUE(committed_sets().empty());
}

TEST_F(Backup_Job, TwoDefinitionsOfOneResourceRunOneAfterTheOther)
{
  write_tree();
  Agent_Job_Run r = run({backup_definition("def-one", "incremental"), backup_definition("def-two", "incremental")});
  ASSERT_EQ(r.exit, 0) << r.err;
  expect_outcome(r, "def-one", "success");
  expect_outcome(r, "def-two", "success");
  // The second run read the first one's set as its previous instance: it
  // did not start before that set was committed.
  std::vector<Object> sets = committed_sets();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].at("type").get_str(), "full");
  EXPECT_TRUE(sets[0].at("parents").get_array().empty());
  EXPECT_EQ(sets[1].at("type").get_str(), "incremental");
  EXPECT_EQ(sets[1].at("parents").get_array(), (Array{sets[0].at("uuid")}));
}

TEST_F(Backup_Job, OneSnapshotDefinitionInTwoAgentsRunsOneAfterTheOtherAndBothSetsAreWhole)
{
  std::map<std::string, std::string> files = write_tree();
  fs_.cluster().allow_snapshot("/data");
  // The first run stops in the middle of a file of its snapshot.
  std::string const hold = fs_.cluster().add_fault(held_read_mid_snapshot_file());
  Value const def = backup_definition("def-twice", "full", Object{{"snapshot", true}, {"channels", 3}});

  Agent_Job_Run first;
  std::thread first_agent([&] { first = run({def}); });
  bool const held = fs_.cluster().wait_held(hold);
  // The first goes on once the second waits for it.
  bool waited = false;
  Agent_Job_Run second = run(
    {def},
    [&](pid_t) {
      waited = true;
      fs_.cluster().release(hold);
    },
    says_it_waits);
  fs_.cluster().release(hold);
  first_agent.join();

  EXPECT_TRUE(held);
  EXPECT_TRUE(waited) << second.err;
  EXPECT_EQ(first.exit, 0) << first.err;
  expect_outcome(first, "def-twice", "success");
  EXPECT_EQ(second.exit, 0) << second.err;
  expect_outcome(second, "def-twice", "success");
  EXPECT_FALSE(in_job_log(first, "def-twice", "File not found")) << job_e2e::events_text(first);
  EXPECT_FALSE(in_job_log(second, "def-twice", "left by an earlier run")) << job_e2e::events_text(second);
  std::vector<Object> sets = committed_sets();
  ASSERT_EQ(sets.size(), 2u);
  // In the order the runs started: the second committed after the first.
  EXPECT_NE(sets[0].at("uri").get_str().find(activity_of(first, "def-twice")), std::string::npos);
  EXPECT_NE(sets[1].at("uri").get_str().find(activity_of(second, "def-twice")), std::string::npos);
  for (const Object& set : sets)
    servant_test::expect_files(files, read_set(set));
}

// A stop of one agent reaches every agent running the definition through
// the record they share, whichever started first: one that waits for the
// stopped run's resource, or one started after the stop, whose start
// resets the record (the stopped run writes its stop there again, since
// its servant learns of it only from there). Whichever of them writes its
// outcome there first, each ends canceled.
TEST_F(Backup_Job, AStopReachesEveryAgentOfTheDefinitionWhicheverStartedFirst)
{
  write_tree();
  fs_.cluster().allow_snapshot("/data");
  // One channel, held: the servant looks at the record only once the read
  // goes on.
  Value const def = backup_definition("def-stop-both", "full", Object{{"snapshot", true}, {"channels", 1}});
  for (bool const stop_first : {false, true}) {
    SCOPED_TRACE(stop_first ? "the stop, then the other agent" : "the other agent waits, then the stop");
    std::string const hold = fs_.cluster().add_fault(held_read_mid_snapshot_file());
    std::atomic<pid_t> holder{0};
    bool stop_taken = !stop_first, stop_kept = false;
    Agent_Job_Run stopped;
    std::thread holding_agent([&] { stopped = run({def}, [&](pid_t agent) { holder = agent; }); });
    bool const held = fs_.cluster().wait_held(hold);
    auto stop_holder = [&] {
      return holder.load() > 0 && ::kill(holder.load(), SIGTERM) == 0 && wait_for_stop("def-stop-both");
    };
    if (held && stop_first)
      stop_taken = stop_holder();
    Agent_Job_Run waiting = run(
      {def},
      [&](pid_t) {
        // The record shows the stop once the other agent has started and
        // waits, before the held read goes on.
        stop_kept = stop_first ? wait_for_stop("def-stop-both") : stop_holder();
        fs_.cluster().release(hold);
      },
      // Started after the stop, it may see the stop before it waits.
      [](const Object& e) { return says_it_waits(e) || e.at("event").get_str() == "canceled"; });
    fs_.cluster().release(hold);
    holding_agent.join();
    EXPECT_TRUE(held);
    EXPECT_TRUE(stop_taken);
    EXPECT_TRUE(stop_kept);
    EXPECT_EQ(stopped.exit, 3) << job_e2e::events_text(stopped);
    expect_outcome(stopped, "def-stop-both", "canceled");
    EXPECT_TRUE(in_job_log(stopped, "def-stop-both", "The run is canceled.")) << job_e2e::events_text(stopped);
    EXPECT_EQ(waiting.exit, 3) << job_e2e::events_text(waiting);
    expect_outcome(waiting, "def-stop-both", "canceled");
  }
  EXPECT_TRUE(committed_sets().empty());
}

// The agent writes each event to its standard output; a reader that is
// slow to take them holds the run there. A stop that comes while the run's
// outcome event waits to be written changes nothing: the run completes
// with its outcome, exits with its status and leaves it in the record it
// shares with other agents.
TEST_F(Backup_Job, AStopWhileTheOutcomeIsWrittenLeavesTheOutcome)
{
  write_tree();
  std::string const id = "def-outcome";
  std::string const released = root_.root() + "/post-action.released";
  Value def = backup_definition(id, "full");
  // The post-action says it runs, then waits for the test to hold the
  // agent's output full.
  def.get_obj()["scripts"] = Object{{"post_action", "echo post-action runs; i=0; while [ ! -e '" + released +
                                                       "' ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); done; "
                                                       "[ -e '" + released + "' ]"}};
  std::string const success_line = R"({"definition":")" + id + R"(","event":"success"})" "\n";
  bool filled = false, blocked = false, taken = false;
  Agent_Job_Run r = run(
    {def},
    [&](pid_t agent) {
      // Lines shorter than the success line: it cannot be written once
      // the pipe takes no more of them.
      filled = fill_stdout_pipe(agent, R"({"definition":"~","event":"~"})" "\n");
      std::ofstream(released).flush();
      // The job's thread waits to write the success line whole.
      blocked = filled && test_support::wait_for_blocked_call(agent, [&](const test_support::Blocked_Call& c) {
        return c.number == SYS_write && c.args.size() >= 3 && c.args[0] == 1 && c.args[2] == success_line.size();
      }) != 0;
      ::kill(agent, SIGTERM);
      taken = test_support::wait_for_signal_taken(agent, SIGTERM, SYS_rt_sigtimedwait);
    },
    [](const Object& e) { return e.at("event").get_str() == "log" && e.at("text").get_str() == "post-action runs"; });
  EXPECT_TRUE(filled);
  EXPECT_TRUE(blocked);
  EXPECT_TRUE(taken);
  EXPECT_EQ(r.exit, 0) << r.err;
  expect_outcome(r, id, "success");
  EXPECT_EQ(r.events.back().at("state").get_int(), JOB_STATE_COMPLETED);
  EXPECT_TRUE(wait_for_state(id, JOB_STATE_COMPLETED));
  EXPECT_EQ(committed_sets().size(), 1u);
}

TEST_F(Backup_Job, ASnapshotRemovedUnderItsRunFailsTheRunNamingItAndTheNextRunIsWhole)
{
  std::map<std::string, std::string> files = write_tree();
  fs_.cluster().allow_snapshot("/data");
  std::string const hold = fs_test::hold_first_snapshot_read(fs_.cluster(), "/data");
  Value const def = backup_definition("def-gone", "full", Object{{"snapshot", true}, {"channels", 3}});
  std::string removed;
  Agent_Job_Run r = run({def}, [&](pid_t) {
    if (fs_.cluster().wait_held(hold)) {
      removed = only_snapshot_of("/data");
      if (!removed.empty())
        fs_.cluster().delete_snapshot("/data", removed);
    }
    fs_.cluster().release(hold);
  });
  ASSERT_FALSE(removed.empty()) << r.err;
  EXPECT_EQ(r.exit, 1) << r.err;
  expect_outcome(r, "def-gone", "failure");
  EXPECT_TRUE(in_job_log(r, "def-gone", "Snapshot '" + removed + "' of '/data' is gone: '/data/"))
    << job_e2e::events_text(r);
  EXPECT_FALSE(in_job_log(r, "def-gone", "File not found that failed to open")) << job_e2e::events_text(r);
  EXPECT_TRUE(committed_sets().empty());

  Agent_Job_Run next = run({def});
  ASSERT_EQ(next.exit, 0) << next.err;
  std::vector<Object> sets = committed_sets();
  ASSERT_EQ(sets.size(), 1u);
  servant_test::expect_files(files, read_set(sets[0]));
}

TEST_F(Backup_Job, LanfreePoolGetsASessionAndTheKeyStaysOutOfTheLog)
{
  std::map<std::string, std::string> files = write_tree();
  use_pool_scheme("lanfree");
  Agent_Job_Run r = run({backup_definition("def-lanfree", "full")});
  ASSERT_EQ(r.exit, 0) << r.err;
  Value const state = backupd_->state();
  const Array& sessions = state.get_obj().at("lanfree").get_array();
  ASSERT_FALSE(sessions.empty());
  EXPECT_EQ(sessions.back().get_obj().at("uri").get_str(), host_id_ + "/" + minor_resource_id_);
  EXPECT_NE(logged_request(r).find("\"lanfree_extra_options\":{"), std::string::npos) << r.err;
  std::vector<Object> sets = committed_sets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].at("pool_type").get_str(), "lanfree");
  servant_test::expect_files(files, read_set(sets[0]));
}

}  // namespace
