// Faults through the whole process road (agent -> starter -> libhadoop.so
// -> libfakehdfs.so, the NameNode HTTP peer, a local pool): a servant killed
// mid-backup, a pool that fills up or fails, a damaged backup set, NameNodes
// down for a whole run and a NameNode answering garbage. Each gives the job
// side a failure it can tell, never a crash or a half result taken for whole.

#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/mtf/format/write_fault.h"
#include "host/mtf/metadata.h"
#include "tests/hadoop/servant/agent_cluster_fixture.h"
#include "tests/hadoop/servant/set_contents.h"
#include "tests/support/scoped_env.h"
#include "tests/support/servant_processes.h"

using agent_test::Agent_Run;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Whether the agent printed a backup result (whose metadata the job side
// would commit).
bool reports_a_set(const Agent_Run& run)
{
  // The output counts as a set only when it is a JSON object with a "metadata" key; output of any
  // other type, such as that of a run that printed nothing, counts as no set.
  return run.out.type() == json_spirit::obj_type && run.out.get_obj().count("metadata") != 0;
}

class Fault_Matrix : public agent_e2e::Agent_Cluster {
protected:
  // The name of the first snapshot the NameNode took.
  std::string first_snapshot()
  {
    // Walks the recorded HTTP requests in order and takes the snapshot name of the first
    // CREATESNAPSHOT that got status 200; the empty string means no snapshot was taken.
    for (const auto& r : fs_.http().requests())
      if (r.op == "CREATESNAPSHOT" && r.status == 200)
        return r.query.at("snapshotname");
    return std::string();
  }
};

TEST_F(Fault_Matrix, ServantKilledMidBackupFailsAndTheNextRunRemovesItsSnapshot)
{
  fakehdfs::Fake_Cluster& fs = fs_.cluster();
  // A 2 MiB file (2u << 20 = 2097152 bytes) read with 60000 us of latency per RPC keeps the backup
  // busy long enough to be killed after its snapshot exists.
  fs.write_file("/data/big.bin", servant_test::pattern(2u << 20, 5));
  fs.allow_snapshot("/data");
  fs.set_rpc_option("latency_us", 60000);

  // The backup runs on another thread so this one can watch the operation count and kill the
  // servant while the backup is still running.
  auto pending = std::async(std::launch::async, [&] { return agent("hadoop.backup", backup_params(true, 1)); });
  int killed = 0;
  // Polls up to 6000 times. Once a CREATESNAPSHOT has been seen, each servant under the root gets
  // SIGKILL, and killed counts the kills that succeeded. Before that, each pass waits 10 ms for
  // the agent and stops early if the agent has already finished.
  for (int i = 0; i < 6000 && killed == 0; ++i) {
    if (ops("CREATESNAPSHOT") > 0) {
      for (pid_t pid : test_support::servants_of(root_.root()))
        killed += ::kill(pid, SIGKILL) == 0;
    } else if (pending.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) {
      break;
    }
  }
  Agent_Run const run = pending.get();
  // The latency goes back to zero before the assertions, so the second run in this test runs at
  // full speed.
  fs.set_rpc_option("latency_us", 0);
  // Exactly one servant must have been killed; zero means the backup finished before the kill.
  ASSERT_EQ(killed, 1) << run.err;
  EXPECT_EQ(run.exit, 1) << run.err;
  EXPECT_FALSE(reports_a_set(run)) << run.err;
  // The killed run never deleted its snapshot, so the snapshot must still be under /data/.snapshot
  // for the next run to find.
  std::string const left = first_snapshot();
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(ops("DELETESNAPSHOT"), 0u);
  EXPECT_TRUE(fs.exists("/data/.snapshot/" + left));

  // The next run of the same definition removes the leftover snapshot and then takes and removes
  // its own: two creates and two deletes in all.
  Agent_Run const next = agent("hadoop.backup", backup_params(true, 1));
  ASSERT_EQ(next.exit, 0) << next.err;
  EXPECT_TRUE(next.logged("Removing snapshot '" + left + "' of '/data' left by an earlier run of this definition."))
    << next.err;
  EXPECT_FALSE(fs.exists("/data/.snapshot/" + left));
  EXPECT_EQ(ops("CREATESNAPSHOT"), 2u);
  EXPECT_EQ(ops("DELETESNAPSHOT"), 2u);  // the one left, then the run's own
}

TEST_F(Fault_Matrix, SnapshotsOfOtherDefinitionsAreLeftAlone)
{
  fakehdfs::Fake_Cluster& fs = fs_.cluster();
  fs.write_file("/data/f", "x");
  fs.allow_snapshot("/data");
  // Another definition's, one by hand, and one whose stamp is not ours.
  for (const char* name : {"def-other_20260101_120000", "nightly", "def-e2e_20260101_1200"})
    fs.create_snapshot("/data", name);
  Agent_Run const run = agent("hadoop.backup", backup_params(true, 1));
  ASSERT_EQ(run.exit, 0) << run.err;
  // No "Removing snapshot" line at all: none of the three was taken for a leftover.
  EXPECT_FALSE(run.logged("Removing snapshot")) << run.err;
  for (const char* name : {"def-other_20260101_120000", "nightly", "def-e2e_20260101_1200"})
    EXPECT_TRUE(fs.exists(std::string("/data/.snapshot/") + name)) << name;
}

TEST_F(Fault_Matrix, PoolFullOrFailingMidRunFailsTheBackupAndReportsNoSet)
{
  fs_.cluster().write_file("/data/big.bin", servant_test::pattern(1u << 20, 9));
  struct Case {
    const char* fault;
    const char* logged;
  } const cases[] = {
      {"ENOSPC:65536", "errno=28, No space left on device"},
      {"EIO:65536", "errno=5, Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // The variable is set only for this iteration and is restored at its end, so the final run
    // after the loop sees no fault.
    test_support::Scoped_Env fault(MTF::format::POOL_WRITE_FAULT_ENV, c.fault);
    Agent_Run const run = agent("hadoop.backup", backup_params(false, 1));
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.logged("answered error -32603 'Failed to execute backup.'")) << run.err;
    EXPECT_TRUE(run.logged(c.logged)) << run.err;
    EXPECT_FALSE(reports_a_set(run)) << run.err;
    // The data file of set 1, channel 0 must be empty, because a failed run may leave no partial
    // set in the pool.
    EXPECT_TRUE(servant_test::read_bytes(data_file(1, 0)).empty()) << "a half set stays in the pool";
    // Progress never reaches 100 on a failed run.
    EXPECT_LT(act_->progress.load(), 100);
  }
  // The same backup without the fault completes.
  Agent_Run const run = agent("hadoop.backup", backup_params(false, 1));
  EXPECT_EQ(run.exit, 0) << run.err;
}

class Damaged_Set : public Fault_Matrix {
protected:
  // One backup without snapshots of a 300000-byte file; its metadata's sequence number is kept so
  // that each restore case names that set.
  void SetUp() override
  {
    fs_.cluster().write_file("/data/a/one", content_);
    Agent_Run const backup = agent("hadoop.backup", backup_params(false, 1));
    ASSERT_EQ(backup.exit, 0) << backup.err;
    seq_ = backup.out.get_obj().at("metadata").get_obj().at(MTF::Metadata::SEQ).get_int64();
  }

  std::string const content_ = servant_test::pattern(300000, 4);
  std::int64_t seq_ = 0;
};

TEST_F(Damaged_Set, RestoreFailsNamingTheFileAndKeepsItsExistingCopy)
{
  std::string const data_path = data_file(static_cast<std::uint32_t>(seq_), 0);
  std::string const intact = servant_test::read_bytes(data_path);
  // A 64-byte piece from offset 150000 of the content locates the file's bytes inside the data
  // file, so damaged_copies can damage the file's own data.
  std::size_t const inside = intact.find(content_.substr(150000, 64));
  ASSERT_NE(inside, std::string::npos);
  // Each damaged copy replaces the data file. A file already at the target must come through the
  // failed restore unchanged, and the error must name the file.
  for (const servant_test::Damaged_Copy& c : servant_test::damaged_copies(intact, inside)) {
    SCOPED_TRACE(c.what);
    servant_test::write_bytes(data_path, c.bytes);
    std::string const target = "/restored";
    fs_.cluster().write_file(target + "/data/a/one", "the existing copy");
    Agent_Run const run = agent("hadoop.restore", restore_params(target, seq_));
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.logged("answered error -32603 'Failed to execute restore.'")) << run.err;
    EXPECT_TRUE(run.logged("'/data/a/one'")) << run.err;
    EXPECT_EQ(fs_.cluster().read_file(target + "/data/a/one"), "the existing copy");
  }
  // With the intact bytes back, the same restore succeeds, so the failures above came only from
  // the damage.
  servant_test::write_bytes(data_path, intact);
  Agent_Run const run = agent("hadoop.restore", restore_params("/restored", seq_));
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_TRUE(fs_.cluster().read_file("/restored/data/a/one") == content_);
}

TEST_F(Fault_Matrix, NameNodesDownForTheWholeRunFailWithinTheRetryBudget)
{
  fs_.cluster().write_file("/data/f", servant_test::pattern(100000, 2));
  fs_.cluster().allow_snapshot("/data");
  Agent_Run const before = agent("hadoop.backup", backup_params(false, 1));
  ASSERT_EQ(before.exit, 0) << before.err;
  // The sequence number of this first, successful set; the failing backups below name it as
  // last_seq and the restore restores it.
  std::int64_t const seq = before.out.get_obj().at("metadata").get_obj().at(MTF::Metadata::SEQ).get_int64();
  // Both NameNodes stay down for the rest of the test, so every call to the cluster fails until
  // the retry budget runs out.
  for (const char* nn : {"nn1", "nn2"})
    fs_.cluster().set_state(nn, "down");
  // The capacity check of a snapshot backup is the first to ask, and its
  // answer stands for every failure of it; the log names the cause.
  struct Case {
    const char* what;
    bool snapshot;
    const char* answer;
    const char* logged;
  } const cases[] = {
      {"snapshot backup", true, "answered error -32603 'Insufficient capacity.'", "Failed to get NameNode Info."},
      {"backup without snapshots", false, "answered error -32603 'Failed to execute backup.'",
       "Failed to make the backup callback of channel 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object p = backup_params(c.snapshot, 1);
    p["last_seq"] = seq;
    p["max_seconds_retry"] = 5;  // seconds, scaled by VANTREL3_BACKOFF_SCALE
    Agent_Run const run = agent("hadoop.backup", p);
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.logged(c.answer)) << run.err;
    EXPECT_TRUE(run.logged(c.logged)) << run.err;
  }
  // The restore is given the same 5-second budget and fails at creating its HDFS client.
  Object restore = restore_params("/restored", seq);
  restore["max_seconds_retry"] = 5;
  Agent_Run const run = agent("hadoop.restore", restore);
  EXPECT_EQ(run.exit, 1);
  EXPECT_TRUE(run.logged("answered error -32603 'Failed to execute restore.'")) << run.err;
  EXPECT_TRUE(run.logged("Failed to create HDFS_Client.")) << run.err;
}

TEST_F(Fault_Matrix, NameNodeAnsweringGarbageGetsAClearErrorAndNoCrash)
{
  fs_.cluster().write_file("/data/f", "x");
  fs_.cluster().allow_snapshot("/data");
  // The answer is an HTML page followed by a cut-off JSON fragment, so every JSON answer to a GET
  // fails to parse.
  fs_.http().answer_garbage("<html><body>502 Bad Gateway</body></html>\n{\"beans\": [");
  struct Case {
    const char* method;
    Object params;
    const char* answer;
  } const cases[] = {
      {"hadoop.fs", Object{{"path", "/data"}, {"cluster", fs_.record()}, {"env", Object{{"component", "agent"}}}},
       "answered error -32602"},
      {"hadoop.backup", backup_params(true, 1), "answered error -32603 'Insufficient capacity.'"},
      {"hadoop.servant.test",
       Object{{"method", "test_hdfs"}, {"cluster", fs_.record()}, {"env", Object{{"component", "agent"}}}},
       "answered error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Agent_Run const run = agent(c.method, c.params);
    EXPECT_EQ(run.exit, 1) << run.err;  // a crash would show as another status
    EXPECT_TRUE(run.logged(c.answer)) << run.err;
    EXPECT_TRUE(run.logged("Failed to parse the JSON answer of GET")) << run.err;
  }
  // Once the garbage is cleared, a snapshot backup succeeds, so the bad answers left nothing
  // behind.
  fs_.http().clear_garbage();
  EXPECT_EQ(agent("hadoop.backup", backup_params(true, 1)).exit, 0);
}

}  // namespace
