// The restore callbacks, the HDFS file writer and the restore event handler
// against the fake cluster.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hadoop/servant/hdfs_file_writer.h"
#include "hadoop/servant/hive/hive_file_writer.h"
#include "hadoop/servant/hdfs/hdfs_restore_callback.h"
#include "hadoop/servant/mtf_restore_event_handler.h"
#include "host/job/job_state.h"
#include "tests/hadoop/hdfs_client/fake_hdfs_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using hdfs_client_test::Fake_Hdfs_Client_Test;

// Fixture: the base class supplies the fake cluster as cluster_, and each test adds the cluster's
// connection info, a job activity record that the callbacks consult for cancellation, and a log
// capture that tests search for messages.
class Restore_Callback_Test : public Fake_Hdfs_Client_Test {
protected:
  // Runs the base SetUp first because cluster_info("hdfs") and cluster_ come from it; act_ is
  // initialised before any callback is built on it.
  void SetUp() override
  {
    Fake_Hdfs_Client_Test::SetUp();
    info_ = cluster_info("hdfs");
    act_.init();
  }

  // Builds one restore callback through the factory, passing the Hive flag and the replication
  // count (0 takes the cluster's own, as ReplicationIsTheFactorysOrTheClusters shows). It returns
  // null when the NameNode cannot be reached, so tests assert non-null before using it.
  MTF::IRestore_Callback_var make(bool hive = false, std::int16_t replicas = 0)
  {
    HDFS_Restore_Callback_Factory factory(info_, &act_, hive, true, replicas, "/tmp/restore");
    return factory.make();
  }

  // A missing entry is a non-fatal failure that names the path, and a default status is returned,
  // so later comparisons fail instead of the test stopping.
  fakehdfs::Entry_Status status(const std::string& path)
  {
    fakehdfs::Entry_Status st;
    EXPECT_TRUE(cluster_->status(path, st)) << path;
    return st;
  }

  // Writes `content` to `path` through a writer of `cb`.
  static MTF::Error_Code restore_file(MTF::IRestore_Callback& cb, const std::string& path,
                                     const std::string& content)
  {
    // E_FAILED when no writer is made or open fails. Otherwise write and close both run, so the
    // writer is closed even after a failed write.
    MTF::IFile_Writer_var w = cb.make_file_writer();
    if (w.get() == nullptr || w->open(path.c_str(), content.size()) != MTF::E_OK)
      return MTF::E_FAILED;
    MTF::Error_Code const wrote = w->write(content.data(), content.size());
    MTF::Error_Code const closed = w->close();
    // The write's error wins over the close's: a write of E_FAILED followed by a close of E_OK
    // gives E_FAILED.
    return wrote != MTF::E_OK ? wrote : closed;
  }

  Cluster_Info info_;
  Job_Activity act_;
  test_support::Log_Capture log_;
};

// The reader learns only that nothing stands at a target: what stands there
// is never described, so the reader never removes anything in HDFS.
TEST_F(Restore_Callback_Test, LstatTellsOnlyAbsence)
{
  // E_SKIP means nothing stands at the target, even under a missing parent; an existing file or
  // directory both give E_FAILED, so the caller cannot tell them apart.
  MTF::IRestore_Callback_var cb = make();
  ASSERT_NE(cb.get(), nullptr);
  cluster_->write_file("/r/f", "x");
  MTF::Callback_Stat st;
  EXPECT_EQ(cb->lstat("/r/missing", st), MTF::E_SKIP);
  EXPECT_EQ(cb->lstat("/r/missing/below", st), MTF::E_SKIP);
  EXPECT_EQ(cb->lstat("/r/f", st), MTF::E_FAILED);
  EXPECT_EQ(cb->lstat("/r", st), MTF::E_FAILED);
  // Absence is an expected answer and is not logged as an error.
  EXPECT_FALSE(log_.contains(LM_ERROR, "/r/missing")) << log_.text();
  // A NameNode that cannot answer cannot tell absence either.
  cluster_->set_state("nn1", "standby");
  // A standby NameNode gives E_FAILED, not E_SKIP, so an unanswered query is never read as
  // absence.
  EXPECT_EQ(cb->lstat("/r/other", st), MTF::E_FAILED);
}

TEST_F(Restore_Callback_Test, WritesWholeFilesWhateverTheClientTakesPerCall)
{
  MTF::IRestore_Callback_var cb = make();
  ASSERT_NE(cb.get(), nullptr);
  EXPECT_EQ(cb->directory_separator(), '/');
  ASSERT_TRUE(cb->mkdir_p("/r/a/b"));

  std::string const content = pattern(100000);
  // With 777 bytes per call, the 100000 bytes take 129 libhdfs writes (128 × 777 = 99456, plus
  // 544), so the writer must loop until the whole buffer is taken.
  cluster_->set_rpc_option("short_write", 777);  // each libhdfs write takes at most 777 bytes
  ASSERT_EQ(restore_file(*cb, "/r/a/b/f", content), MTF::E_OK);
  EXPECT_EQ(cluster_->read_file("/r/a/b/f"), content);

  // Replacing an existing file.
  cluster_->set_rpc_option("short_write", 0);
  // A new writer on an existing path replaces its content: only "new" is read back.
  ASSERT_EQ(restore_file(*cb, "/r/a/b/f", "new"), MTF::E_OK);
  EXPECT_EQ(cluster_->read_file("/r/a/b/f"), "new");

  EXPECT_TRUE(cb->unlink("/r/a/b/f"));
  EXPECT_FALSE(cluster_->exists("/r/a/b/f"));
}

// An EIO fault on the cluster's write makes the writer's write fail and log an error, and close
// still leaves the writer closed.
TEST_F(Restore_Callback_Test, FailedWriteFailsTheFile)
{
  MTF::IRestore_Callback_var cb = make();
  ASSERT_NE(cb.get(), nullptr);
  MTF::IFile_Writer_var w = cb->make_file_writer();
  ASSERT_EQ(w->open("/f", 10), MTF::E_OK);
  EXPECT_TRUE(w->is_open());
  fakehdfs::Fault f;
  f.op = "write";
  f.error = EIO;
  cluster_->add_fault(f);
  EXPECT_EQ(w->write("0123456789", 10), MTF::E_FAILED);
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to write data."));
  w->close();
  EXPECT_FALSE(w->is_open());
}

TEST_F(Restore_Callback_Test, ReplicationIsTheFactorysOrTheClusters)
{
  // replicas 0 leaves the choice to the cluster, whose files get 3; replicas 2 sets 2 on the
  // written file.
  for (std::int16_t replicas : {0, 2}) {
    MTF::IRestore_Callback_var cb = make(false, replicas);
    ASSERT_NE(cb.get(), nullptr);
    std::string const path = "/rep" + std::to_string(replicas);
    ASSERT_EQ(restore_file(*cb, path, "x"), MTF::E_OK);
    EXPECT_EQ(status(path).replication, replicas == 0 ? 3 : 2) << replicas;
  }
}

// The mode holds file-type bits (0x8000 regular, 0x4000 directory) above the permission bits, and
// only a mode of 0 as a whole counts as unknown.
TEST_F(Restore_Callback_Test, SetStatAppliesOnlyWhatIsKnown)
{
  MTF::IRestore_Callback_var cb = make();
  ASSERT_NE(cb.get(), nullptr);
  cluster_->write_file("/f", "x");
  cluster_->make_dir("/d");
  // Times are in milliseconds: mtime first, then atime, as the checks below read them.
  cluster_->set_times("/f", 1500000000000LL, 1500000100000LL);

  struct Case {
    const char* what;
    const char* path;
    std::uint64_t mode;
    int permission;  // expected afterwards
  } const cases[] = {
      {"regular file 0644", "/f", 0x8000 | 0644, 0644},
      {"directory 0755", "/d", 0x4000 | 0755, 0755},
      {"mode 0 leaves the permissions", "/f", 0, 0644},
      {"regular file 000 is 000", "/f", 0x8000, 0},
  };
  // Order matters: the "mode 0" case expects the 0644 that the first case set on /f.
  for (const auto& c : cases) {
    MTF::Callback_Stat st;
    st.mode = c.mode;
    ASSERT_EQ(cb->set_stat(c.path, st), MTF::E_OK) << c.what;
    EXPECT_EQ(status(c.path).permission, c.permission) << c.what;
  }

  // Unknown owner, group and times stay as they are.
  fakehdfs::Entry_Status before = status("/f");
  // A default stat knows nothing, so owner, group and both times stay unchanged.
  EXPECT_EQ(cb->set_stat("/f", MTF::Callback_Stat()), MTF::E_OK);
  fakehdfs::Entry_Status after = status("/f");
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.mtime_ms, 1500000000000LL);
  EXPECT_EQ(after.atime_ms, 1500000100000LL);

  // One known time changes that time only: the other is not reset to 1970.
  MTF::Callback_Stat st;
  // Callback times are in seconds and the cluster's in milliseconds: 1600000000 s becomes
  // 1600000000000 ms, while atime keeps 1500000100000.
  st.mtime = 1600000000;
  st.owner = "bob";
  st.group = "staff";
  ASSERT_EQ(cb->set_stat("/f", st), MTF::E_OK);
  after = status("/f");
  EXPECT_EQ(after.owner, "bob");
  EXPECT_EQ(after.group, "staff");
  EXPECT_EQ(after.mtime_ms, 1600000000000LL);
  EXPECT_EQ(after.atime_ms, 1500000100000LL);

  // The third argument sets atime and the fourth sets mtime; a 0 leaves that time as it was, so
  // the second call changes only mtime.
  ASSERT_EQ(cb->set_dir_time("/d", 0, 1610000000, 0), MTF::E_OK);
  EXPECT_EQ(status("/d").atime_ms, 1610000000000LL);
  ASSERT_EQ(cb->set_dir_time("/d", 0, 0, 1620000000), MTF::E_OK);
  EXPECT_EQ(status("/d").atime_ms, 1610000000000LL);
  EXPECT_EQ(status("/d").mtime_ms, 1620000000000LL);

  // A missing path fails even when the stat carries known fields.
  EXPECT_EQ(cb->set_stat("/missing", st), MTF::E_FAILED);
}

// A Hive restore rewrites the dump's files on their way in; the plain
// writer would store them unchanged.
TEST_F(Restore_Callback_Test, HiveRestoreWritesThroughTheHiveWriter)
{
  // make(true) gives a writer of type hive::File_Writer, checked with dynamic_cast.
  MTF::IRestore_Callback_var cb = make(true);
  ASSERT_NE(cb.get(), nullptr);
  MTF::IFile_Writer_var writer = cb->make_file_writer();
  ASSERT_NE(writer.get(), nullptr);
  EXPECT_NE(dynamic_cast<hive::File_Writer*>(writer.get()), nullptr);
}

// The Hive writer knows a dump's lists by the name a file takes once
// complete, not by the unfinished one it is written under.
TEST_F(Restore_Callback_Test, HiveWriterDecidesByTheFinalName)
{
  // open_as writes under the first path but decides by the final name: a final name of "_files"
  // stores nothing, and "part-0" stores the line unchanged.
  MTF::IRestore_Callback_var cb = make(true);
  ASSERT_NE(cb.get(), nullptr);
  std::string const line = "hdfs://nn:8020/warehouse/t/part-0\n";
  struct Case {
    const char* final_name;
    std::string written;
  } const cases[] = {
      {"/r/dump/_files", ""},  // a list: emptied
      {"/r/dump/part-0", line},
  };
  // Both cases write to the same unfinished path, so each read shows only that case's outcome.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.final_name);
    MTF::IFile_Writer_var w = cb->make_file_writer();
    ASSERT_NE(w.get(), nullptr);
    ASSERT_EQ(w->open_as("/r/dump/.unfinished", c.final_name, line.size()), MTF::E_OK);
    EXPECT_EQ(w->write(line.data(), line.size()), MTF::E_OK);
    EXPECT_EQ(w->close(), MTF::E_OK);
    EXPECT_EQ(cluster_->read_file("/r/dump/.unfinished"), c.written);
  }
}

// A complete file takes a free name and never replaces anything; what
// stands in the way is set aside only when it is a file.
TEST_F(Restore_Callback_Test, MoveTakesOnlyAFreeNameAndOnlyAFileIsSetAside)
{
  MTF::IRestore_Callback_var cb = make();
  ASSERT_NE(cb.get(), nullptr);
  // Each case fixes what stands at the target before the move, with the expected file_at,
  // set_aside and move codes: E_SKIP for nothing, E_OK for a file, and E_FAILED or E_SKIP for a
  // directory.
  enum Standing { NOTHING, A_FILE, A_DIRECTORY };
  struct Case {
    Standing standing;
    MTF::Error_Code file_at, set_aside, move;
  } const cases[] = {
      {NOTHING, MTF::E_SKIP, MTF::E_SKIP, MTF::E_OK},
      {A_FILE, MTF::E_OK, MTF::E_OK, MTF::E_OK},
      {A_DIRECTORY, MTF::E_FAILED, MTF::E_FAILED, MTF::E_SKIP},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own directory (/m0, /m1, /m2), so the cases do not see each other's
    // files.
    std::string const dir = "/m" + std::to_string(n++);
    SCOPED_TRACE(dir);
    std::string const from = dir + "/.f.unfinished", to = dir + "/f", aside = dir + "/.f.replaced";
    ASSERT_EQ(restore_file(*cb, from, "new"), MTF::E_OK);
    MTF::Callback_Stat st;
    // Octal 0100640 is a regular file with 0640. It is set on the unfinished file, and the checks
    // after the move show that owner, permission and mtime go with it.
    st.mode = 0100640;
    st.owner = "alice";
    st.mtime = 1600000000;
    ASSERT_EQ(cb->set_stat(from.c_str(), st), MTF::E_OK);
    if (c.standing == A_FILE)
      cluster_->write_file(to, "old");
    if (c.standing == A_DIRECTORY)
      cluster_->write_file(to + "/.f.unfinished", "kept");
    EXPECT_EQ(cb->file_at(to.c_str()), c.file_at);
    if (c.standing == A_FILE) {
      // While the old file still holds the name, move refuses with E_SKIP and both files stay.
      EXPECT_EQ(cb->move(from.c_str(), to.c_str()), MTF::E_SKIP) << "a taken name is never replaced";
    }
    EXPECT_EQ(cb->set_aside(to.c_str(), aside.c_str()), c.set_aside);
    EXPECT_EQ(cb->move(from.c_str(), to.c_str()), c.move);
    if (c.move == MTF::E_OK) {
      EXPECT_FALSE(cluster_->exists(from));
      EXPECT_EQ(cluster_->read_file(to), "new");
      fakehdfs::Entry_Status const moved = status(to);
      EXPECT_EQ(moved.owner, "alice");
      EXPECT_EQ(moved.permission, 0640);
      EXPECT_EQ(moved.mtime_ms, 1600000000000);
    }
    // Only the file case leaves a set-aside copy, and it holds the old content.
    EXPECT_EQ(cluster_->exists(aside), c.standing == A_FILE);
    if (c.standing == A_FILE) {
      EXPECT_EQ(cluster_->read_file(aside), "old");
    }
    if (c.standing == A_DIRECTORY) {
      EXPECT_TRUE(cluster_->exists(from));
      EXPECT_EQ(cluster_->read_file(to + "/.f.unfinished"), "kept");
    }
  }
}

// Once the job is canceling, the client gives up its calls without asking
// the cluster, but not while the reader defers the stop.
TEST_F(Restore_Callback_Test, ADeferredStopLetsTheStepsOfOneFileFinish)
{
  // A canceling job makes calls fail without reaching the cluster; defer_stop(true) lets set_aside
  // and the move back through; defer_stop(false) makes them fail again, and /d/f keeps "old".
  MTF::IRestore_Callback_var cb = make();
  ASSERT_NE(cb.get(), nullptr);
  cluster_->write_file("/d/f", "old");
  act_.state = JOB_STATE_CANCELING;
  EXPECT_EQ(cb->set_aside("/d/f", "/d/.f.replaced"), MTF::E_FAILED);
  EXPECT_EQ(cluster_->read_file("/d/f"), "old");
  cb->defer_stop(true);
  EXPECT_EQ(cb->set_aside("/d/f", "/d/.f.replaced"), MTF::E_OK);
  EXPECT_EQ(cb->move("/d/.f.replaced", "/d/f"), MTF::E_OK);
  cb->defer_stop(false);
  EXPECT_EQ(cb->move("/d/f", "/d/g"), MTF::E_FAILED);
  EXPECT_EQ(cluster_->read_file("/d/f"), "old");
  act_.state = JOB_STATE_IDLE;
}

// A NameNode in state "down" makes the factory return no callback.
TEST_F(Restore_Callback_Test, UnreachableNameNodeGivesNoCallback)
{
  cluster_->set_state("nn1", "down");
  EXPECT_EQ(make().get(), nullptr);
}

TEST_F(Restore_Callback_Test, EventHandlerCarriesProgressAndCancellation)
{
  // The handler reports by file size, returns 0 from handle_progress and stores 42 in
  // act_.progress; canceling() is true only while act_.state is JOB_STATE_CANCELING.
  MTF_Restore_Event_Handler handler(&act_);
  EXPECT_EQ(handler.report_mode(), MTF::Event_Handler::PRM_FILE_SIZE);
  EXPECT_EQ(handler.handle_progress(42, 100, 42, 1), 0);
  EXPECT_EQ(act_.progress.load(), 42);

  struct Case {
    Job_State state;
    bool canceling;
  } const cases[] = {{JOB_STATE_IDLE, false}, {JOB_STATE_CANCELING, true}};
  for (const auto& c : cases) {
    act_.state = c.state;
    EXPECT_EQ(handler.canceling(), c.canceling) << c.state;
  }
}

}  // namespace
