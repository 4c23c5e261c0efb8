// "hadoop.backup" through the whole process road (agent -> starter ->
// libhadoop.so -> libfakehdfs.so) against the NameNode HTTP peer: what the
// backup set holds, what the job side reads from the reply and the activity
// record, and the failure paths, none of which may leave a snapshot behind.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "hadoop/common/agent_hadoop_errors.h"
#include "host/json/json_text.h"
#include "host/mtf/metadata.h"
#include "tests/hadoop/servant/agent_cluster_fixture.h"
#include "tests/hadoop/servant/set_contents.h"

using agent_test::Agent_Run;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class Agent_Backup : public agent_e2e::Agent_Cluster {
protected:
  // Runs "hadoop.backup" of /data in the background and calls
  // `while_held` while the writer's first read below the snapshot waits;
  // true when it was called.
  bool backup_acting_after_snapshot(const Object& params, const std::function<void()>& while_held, Agent_Run& run)
  {
    std::string const hold = fs_test::hold_first_snapshot_read(fs_.cluster(), "/data");
    auto pending = std::async(std::launch::async, [&] { return agent("hadoop.backup", params); });
    bool const held = fs_.cluster().wait_held(hold);
    if (held)
      while_held();
    fs_.cluster().release(hold);
    run = pending.get();
    return held;
  }
};

TEST_F(Agent_Backup, SnapshotBackupOverFourChannelsHoldsTheSnapshottedTree)
{
  fakehdfs::Fake_Cluster& fs = fs_.cluster();
  std::string const big = servant_test::pattern(3u << 20, 7);
  std::map<std::string, std::string> expected{{"data/a/f", "before"}, {"data/big.bin", big}};
  for (int i = 0; i < 8; ++i)
    expected["data/d" + std::to_string(i % 3) + "/small" + std::to_string(i)] = std::string(100 + i, 'a' + i);
  std::uint64_t source = 0;
  for (const auto& kv : expected) {
    fs.write_file("/" + kv.first, kv.second);
    source += kv.second.size();
  }
  fs.allow_snapshot("/data");

  Agent_Run run;
  EXPECT_TRUE(backup_acting_after_snapshot(
      backup_params(true, 4), [&] { fs.write_file("/data/a/f", "after, and longer"); }, run));
  ASSERT_EQ(run.exit, 0) << run.err;

  ASSERT_EQ(run.out.get_obj().size(), 1u);
  const Object& meta = run.out.get_obj().at("metadata").get_obj();
  EXPECT_EQ(meta.at("job"), Value("hdfs"));
  std::string const end = meta.at(MTF::Metadata::END_TIME).get_str();
  EXPECT_TRUE(std::regex_match(end, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << end;
  EXPECT_EQ(meta.at(MTF::Metadata::CHANNELS).get_uint64(), 4u);
  EXPECT_EQ(meta.at(MTF::Metadata::HASH_ALGORITHM), Value("xxh3-64"));
  EXPECT_EQ(meta.at(MTF::Metadata::SOURCE_SIZE).get_uint64(), source);
  std::uint64_t const seq = meta.at(MTF::Metadata::SEQ).get_uint64();
  std::uint64_t const set_size = meta.at(MTF::Metadata::BACKUP_SET_SIZE).get_uint64();
  std::uint64_t const storage_size = meta.at(MTF::Metadata::BACKUP_SET_STORAGE_SIZE).get_uint64();
  EXPECT_GT(set_size, 0u);
  EXPECT_GT(storage_size, 0u);

  // What the job side reads from the activity record.
  EXPECT_EQ(act_->progress.load(), 100);
  EXPECT_EQ(act_->size.load(), source);
  EXPECT_EQ(act_->set_size.load(), set_size);
  EXPECT_EQ(act_->set_storage_size.load(), storage_size);
  EXPECT_GT(act_->last_run_time.load(), 0);

  EXPECT_EQ(ops("CREATESNAPSHOT"), 1u);
  EXPECT_EQ(ops("DELETESNAPSHOT"), 1u);

  servant_test::expect_files(expected, read_set(static_cast<std::uint32_t>(seq), 4));
}

TEST_F(Agent_Backup, FailuresAnswerAsDocumentedAndLeaveNoSnapshot)
{
  fakehdfs::Fake_Cluster& fs = fs_.cluster();
  fs.write_file("/data/a/f", servant_test::pattern(1u << 20, 1));
  for (int i = 0; i < 6; ++i)
    fs.write_file("/data/b/small" + std::to_string(i), std::string(1000, 'a' + i));
  fs.write_file("/plain/f", "y");
  fs.allow_snapshot("/data");

  fakehdfs::Fault reader_fails;
  reader_fails.op = "read";
  reader_fails.path = "/data";  // the snapshot's paths lie below it too
  reader_fails.after_bytes = 1;

  struct Case {
    const char* what;
    std::function<void(Object&)> arrange;  // changes the request, or the cluster
    bool cancel_after_snapshot;
    const char* answer;  // code and message as the agent logs them
    std::uint64_t alert;  // 0: none expected
    const char* logged;
  } const cases[] = {
      {"reserve above the free capacity", [](Object& p) { p["storage_reserved_percent"] = 101; }, false,
       "answered error -32603 'Insufficient capacity.'", 0, "Not enough hdfs storage for snapshot backup"},
      {"no snapshottable directory", [](Object& p) { p["entries"] = Array{Value("/plain")}; }, false,
       "answered error -32603 'Failed to execute backup.'", AGENT_HADOOP_ERROR_FAILED_TO_GET_SNAPSHOTTABLE_DIRS,
       "Failed to get snapshottable dirs."},
      {"job canceled while the writer runs", [](Object&) {}, true,
       "answered error -32603 'Failed to execute backup.'", 0, "The run is canceled."},
      {"reader fails in the middle of a file",
       [&](Object& p) {
         p["max_seconds_retry"] = 0;
         fs.add_fault(reader_fails);
       },
       false, "answered error -32603 'Failed to execute backup.'", 0, "Failed to backup hadoop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    act_->state.store(0);
    act_->progress.store(0);
    std::size_t const created = ops("CREATESNAPSHOT");
    std::size_t const deleted = ops("DELETESNAPSHOT");
    Object p = backup_params(true, 2);
    c.arrange(p);
    Agent_Run run;
    if (c.cancel_after_snapshot) {
      EXPECT_TRUE(backup_acting_after_snapshot(p, [&] { act_->state.store(JOB_STATE_CANCELING); }, run));
      EXPECT_LT(act_->progress.load(), 100);
    } else {
      run = agent("hadoop.backup", p);
    }
    fs.clear_faults();
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.logged(c.answer)) << run.err;
    EXPECT_TRUE(run.logged(c.logged)) << run.err;
    if (c.alert != 0) {
      EXPECT_TRUE(agent_e2e::has_alert(run.out, c.alert)) << JSON_Dump(run.out, true).str();
    }
    EXPECT_EQ(ops("CREATESNAPSHOT") - created, ops("DELETESNAPSHOT") - deleted);
  }
  EXPECT_EQ(ops("CREATESNAPSHOT"), 2u);  // the canceled run and the failed reader took one each
  EXPECT_EQ(ops("DELETESNAPSHOT"), ops("CREATESNAPSHOT"));
}

TEST_F(Agent_Backup, NameNodeFailoverMidFileKeepsTheBytes)
{
  std::string const big = servant_test::pattern(2u << 20, 3);
  fs_.cluster().write_file("/data/big.bin", big);
  fs_.cluster().allow_snapshot("/data");
  std::string const fault = fs_test::fail_over_during(fs_.cluster(), "read", 1 << 20, "nn2");
  Agent_Run run = agent("hadoop.backup", backup_params(true, 1));
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_FALSE(fs_.cluster().fault_pending(fault));
  EXPECT_EQ(fs_.cluster().state("nn2"), "active");
  EXPECT_EQ(ops("CREATESNAPSHOT"), 1u);
  EXPECT_EQ(ops("DELETESNAPSHOT"), 1u);
  std::uint64_t const seq = run.out.get_obj().at("metadata").get_obj().at(MTF::Metadata::SEQ).get_uint64();
  servant_test::expect_files({{"data/big.bin", big}}, read_set(static_cast<std::uint32_t>(seq), 1));
}

// libhdfs may hand back fewer bytes than asked for at any read; the backup
// reads on until the file's end, so each file is stored whole.
TEST_F(Agent_Backup, ShortReadsStillStoreEveryByte)
{
  std::map<std::string, std::string> const expected{
      {"data/big.bin", servant_test::pattern((1u << 20) + 12345, 5)},
      {"data/small", servant_test::pattern(5000, 6)},
      {"data/tiny", "x"},
  };
  for (const auto& kv : expected)
    fs_.cluster().write_file("/" + kv.first, kv.second);
  fs_.cluster().set_rpc_option("short_read", 4093);  // a prime: no buffer size is a multiple
  Agent_Run run = agent("hadoop.backup", backup_params(false, 2));
  fs_.cluster().set_rpc_option("short_read", 0);
  ASSERT_EQ(run.exit, 0) << run.err;
  std::uint64_t const seq = run.out.get_obj().at("metadata").get_obj().at(MTF::Metadata::SEQ).get_uint64();
  servant_test::expect_files(expected, read_set(static_cast<std::uint32_t>(seq), 2));
}

}  // namespace
