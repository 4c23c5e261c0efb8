// The snapshot manager against the NameNode HTTP peer, and the backup
// callbacks and file reader against the fake cluster (libfakehdfs), with
// and without snapshots.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hadoop/servant/hdfs/hdfs_backup_callback.h"
#include "hadoop/servant/hdfs/hdfs_snapshot_manager.h"
#include "tests/hadoop/hdfs_client/fake_hdfs_fixture.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Collects, in request order, the paths of the HTTP peer's requests for `op` that answered 200.
// rfind(..., 0) == 0 tests for a leading "/webhdfs/v1", and its 11 characters are cut:
// "/webhdfs/v1/other/x" becomes "/other/x".
std::vector<std::string> ops_logged(fakehdfs::Namenode_Http_Peer& http, const std::string& op)
{
  std::vector<std::string> paths;
  for (const auto& r : http.requests())
    if (r.op == op && r.status == 200)
      paths.push_back(r.path.substr(r.path.rfind("/webhdfs/v1", 0) == 0 ? 11 : 0));
  return paths;
}

// Each test loads the fake libhdfs and fills info_ from the fake file system's record; a failure
// in either stops the test in SetUp.
class Snapshot_Backup : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(hdfs_client_test::load_fake_libhdfs());
    ASSERT_TRUE(info_.load(json_spirit::Value(fs_.record())));
  }

  fakehdfs::Fake_Cluster& cluster() { return fs_.cluster(); }

  std::set<std::string> snapshottable(HDFS_Snapshot_Manager& mgr, const std::vector<std::string>& entries)
  {
    std::set<std::string> dirs;
    EXPECT_TRUE(mgr.get_snapshottable_dirs(entries, dirs));
    return dirs;
  }

  // Reads `path` whole through a reader of `cb`.
  static std::string read_through(MTF::IBackup_Callback& cb, const std::string& path, std::uint32_t chunk = 7)
  {
    MTF::IFile_Reader_var r = cb.make_file_reader();
    EXPECT_EQ(r->open(path.c_str()), MTF::E_OK);
    EXPECT_TRUE(r->is_open());
    MTF::Buffer buf(chunk);
    std::string out;
    for (int i = 0; i < 100000; ++i) {
      EXPECT_EQ(r->read(buf), MTF::E_OK);
      if (buf.used_size() == 0)
        break;
      out.append(buf.addr(), buf.used_size());
    }
    EXPECT_EQ(r->close(), MTF::E_OK);
    return out;
  }

  fs_test::FS_Cluster fs_;
  Cluster_Info info_;
  test_support::Log_Capture log_;
};

// Entries match snapshottable directories by whole path components: /other matches both
// snapshottable children, "/deep/ab" does not match "/deep/a" despite the shared prefix, and a
// trailing slash is ignored.
TEST_F(Snapshot_Backup, ComponentWiseMatchingOfEntriesAndDirectories)
{
  for (const char* d : {"/data", "/other/x", "/other/y", "/deep/a"})
    cluster().make_dir(d);
  // /deep/ab is created but not made snapshottable, so only its string prefix matches /deep/a.
  cluster().make_dir("/deep/ab");
  for (const char* d : {"/data", "/other/x", "/other/y", "/deep/a"})
    cluster().allow_snapshot(d);

  HDFS_Snapshot_Manager mgr;
  ASSERT_TRUE(mgr.init(info_));
  struct Case {
    std::vector<std::string> entries;
    std::set<std::string> dirs;
  } const cases[] = {
    {{"/data/a", "/data/b"}, {"/data"}},
    {{"/other"}, {"/other/x", "/other/y"}},
    {{"/deep/ab"}, {}},
    {{"", "/nowhere"}, {}},
    {{"/deep/a/"}, {"/deep/a"}},
  };
  // The failure message names only the first entry of each case.
  for (const Case& c : cases)
    EXPECT_EQ(snapshottable(mgr, c.entries), c.dirs) << c.entries.front();
}

TEST_F(Snapshot_Backup, CreatesConvertsAndDeletesSnapshots)
{
  cluster().make_dir("/other/x");
  cluster().make_dir("/other/y");
  cluster().allow_snapshot("/other/x");
  cluster().allow_snapshot("/other/y");
  {
    HDFS_Snapshot_Manager mgr;
    ASSERT_TRUE(mgr.init(info_));
    // Both directories under /other get a snapshot with the same name: "def-1_" followed by 15
    // characters. CREATESNAPSHOT goes to them in the order /other/x, /other/y.
    ASSERT_TRUE(mgr.create_snapshot("def-1", snapshottable(mgr, {"/other"})));
    ASSERT_EQ(mgr.records().size(), 2u);
    std::string const name = mgr.records().front().name;
    EXPECT_EQ(name.rfind("def-1_", 0), 0u);
    EXPECT_EQ(name.size(), std::string("def-1_").size() + 15);
    EXPECT_EQ(mgr.records().back().name, name);
    EXPECT_EQ(ops_logged(fs_.http(), "CREATESNAPSHOT"), (std::vector<std::string>{"/other/x", "/other/y"}));

    std::string out;
    // convert inserts ".snapshot/<name>" after the snapshotted directory; a path outside every
    // snapshotted directory, or one that shares only a string prefix (/other/xy), converts to "".
    mgr.convert("/other/x/f", out);
    EXPECT_EQ(out, "/other/x/.snapshot/" + name + "/f");
    mgr.convert("/other/y", out);
    EXPECT_EQ(out, "/other/y/.snapshot/" + name);
    mgr.convert("/other/z/f", out);
    EXPECT_EQ(out, "");
    mgr.convert("/other/xy", out);
    EXPECT_EQ(out, "");

    ASSERT_TRUE(mgr.delete_snapshot());
    EXPECT_TRUE(mgr.records().empty());
    EXPECT_TRUE(log_.contains("Deleted snapshot '" + name + "'."));
  }
  // delete_snapshot emptied the records, so the destructor at the end of the block sends no
  // further DELETESNAPSHOT.
  EXPECT_EQ(ops_logged(fs_.http(), "DELETESNAPSHOT").size(), 2u);  // none again on destruction
}

TEST_F(Snapshot_Backup, EmptySetTakesNoSnapshot)
{
  HDFS_Snapshot_Manager mgr;
  ASSERT_TRUE(mgr.init(info_));
  // An empty set creates nothing, returns false and logs a count of 0.
  EXPECT_FALSE(mgr.create_snapshot("def-1", {}));
  EXPECT_TRUE(log_.contains("There are 0 snapshots ready for backup."));
}

// Creation stops at the refused /b: /c is never asked for, and only /a is recorded, so the
// destructor removes /a alone.
TEST_F(Snapshot_Backup, FailedCreationKeepsEarlierSnapshotsForTheDestructor)
{
  for (const char* d : {"/a", "/b", "/c"}) {
    cluster().make_dir(d);
    cluster().allow_snapshot(d);
  }
  fakehdfs::Namenode_Http_Peer::Refusal refusal;
  refusal.path = "/b";
  fs_.http().refuse("CREATESNAPSHOT", refusal);
  {
    HDFS_Snapshot_Manager mgr;
    ASSERT_TRUE(mgr.init(info_));
    EXPECT_FALSE(mgr.create_snapshot("def-1", {"/a", "/b", "/c"}));
    ASSERT_EQ(mgr.records().size(), 1u);
    EXPECT_TRUE(log_.contains("Failed to create snapshot '/b', snapshot name: " + mgr.records().front().name));
  }
  EXPECT_EQ(ops_logged(fs_.http(), "CREATESNAPSHOT"), (std::vector<std::string>{"/a"}));
  EXPECT_EQ(ops_logged(fs_.http(), "DELETESNAPSHOT"), (std::vector<std::string>{"/a"}));
}

// The first three DELETESNAPSHOT requests are refused; /c is removed, /a and /b stay in the
// records, and the destructor removes them, which gives the successful order /c, /a, /b.
TEST_F(Snapshot_Backup, FailedRemovalsAreTriedAgainOnDestruction)
{
  for (const char* d : {"/a", "/b", "/c"}) {
    cluster().make_dir(d);
    cluster().allow_snapshot(d);
  }
  {
    HDFS_Snapshot_Manager mgr;
    ASSERT_TRUE(mgr.init(info_));
    ASSERT_TRUE(mgr.create_snapshot("def-1", {"/a", "/b", "/c"}));
    fakehdfs::Namenode_Http_Peer::Refusal refusal;
    refusal.times = 3;  // /a (also after rebinding to the active NameNode) and /b
    fs_.http().refuse("DELETESNAPSHOT", refusal);
    EXPECT_FALSE(mgr.delete_snapshot());
    ASSERT_EQ(mgr.records().size(), 2u);
    EXPECT_EQ(mgr.records().front().origin_dir_path, "/a");
    EXPECT_EQ(mgr.records().back().origin_dir_path, "/b");
  }
  EXPECT_EQ(ops_logged(fs_.http(), "DELETESNAPSHOT"), (std::vector<std::string>{"/c", "/a", "/b"}));
}

// A snapshot of the root covers every path; its paths get exactly one
// separator between the snapshot root and the rest.
TEST_F(Snapshot_Backup, SnapshotOfTheRootConverts)
{
  // write_file creates /data; with / as the only snapshottable directory, the set found for /data
  // is {"/"}.
  cluster().write_file("/data/f", "old");
  cluster().allow_snapshot("/");
  HDFS_Snapshot_Manager mgr;
  ASSERT_TRUE(mgr.init(info_));
  std::set<std::string> const dirs = snapshottable(mgr, {"/data"});
  ASSERT_EQ(dirs, (std::set<std::string>{"/"}));
  ASSERT_TRUE(mgr.create_snapshot("def-1", dirs));
  std::string const name = mgr.records().front().name;
  std::string out;
  // The root's separator is not doubled: the result is "/.snapshot/<name>/data/f", and "/" itself
  // becomes "/.snapshot/<name>".
  mgr.convert("/data/f", out);
  EXPECT_EQ(out, "/.snapshot/" + name + "/data/f");
  mgr.convert("/", out);
  EXPECT_EQ(out, "/.snapshot/" + name);
  EXPECT_TRUE(mgr.delete_snapshot());
}

// A null snapshot manager makes the callbacks read the live tree, and each make() returns a
// separate callback.
TEST_F(Snapshot_Backup, CallbacksReadTheLiveTree)
{
  cluster().write_file("/data/f", std::string(1000, 'x'));
  cluster().make_dir("/data/d");
  Job_Activity act{};
  HDFS_Backup_Callback_Factory factory(info_, &act, HDFS_Snapshot_Manager_var(), true);
  MTF::IBackup_Callback_var a = factory.make();
  MTF::IBackup_Callback_var b = factory.make();
  ASSERT_TRUE(a.get() != nullptr);
  ASSERT_TRUE(b.get() != nullptr);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->directory_separator(), '/');
  // readlink of a regular file returns -1.
  EXPECT_EQ(a->readlink("/data/f", nullptr, 0), -1);

  MTF::Callback_Stat st;
  ASSERT_TRUE(a->lstat("/data/f", st));
  // The mask 0xF000 keeps only the type bits: 0x8000 is a regular file and 0x4000 a directory.
  EXPECT_EQ(st.mode & 0xF000, 0x8000u);
  EXPECT_EQ(st.size, 1000u);
  EXPECT_EQ(st.blocks, 1u);
  EXPECT_EQ(st.nlink, 1u);
  ASSERT_TRUE(b->lstat("/data/d", st));
  EXPECT_EQ(st.mode & 0xF000, 0x4000u);

  // A missing path and an empty path both make lstat return false, each with its own log message.
  EXPECT_FALSE(a->lstat("/data/missing", st));
  EXPECT_TRUE(log_.contains("File not found that failed to stat path '/data/missing'. \n"));
  EXPECT_FALSE(a->lstat("", st));
  EXPECT_TRUE(log_.contains("path is NULL or \"\""));

  Directory_Entry_List entries;
  ASSERT_TRUE(a->read_dirs("/data", entries));
  std::set<std::string> names;
  for (const auto& e : entries)
    names.insert(e.name);
  EXPECT_EQ(names, (std::set<std::string>{"d", "f"}));

  EXPECT_EQ(read_through(*b, "/data/f"), std::string(1000, 'x'));
  MTF::IFile_Reader_var r = a->make_file_reader();
  // Opening a missing file gives E_SKIP and a warning, not a failure.
  EXPECT_EQ(r->open("/data/gone"), MTF::E_SKIP);
  EXPECT_TRUE(log_.contains(LM_WARNING, "File not found that failed to open '/data/gone' and skip it."));
}

// The walk takes each entry's status from the listing instead of an lstat
// per entry: both must tell the same, live and in a snapshot.
TEST_F(Snapshot_Backup, AListingWithStatusTellsWhatLstatTells)
{
  // /data/f is later rewritten by bob, so its owner shows which tree a listing reads; /data/d has
  // group "staff" and permission 01750.
  cluster().write_file("/data/f", std::string(1000, 'x'), "alice");
  cluster().make_dir("/data/d");
  fakehdfs::Attrs attrs;
  attrs.group = "staff";
  attrs.permission = 01750;
  cluster().set_attrs("/data/d", attrs);
  cluster().set_times("/data/f", 1500000000000, 1500000001000);
  cluster().allow_snapshot("/data");
  HDFS_Snapshot_Manager_var mgr(new HDFS_Snapshot_Manager);
  ASSERT_TRUE(mgr->init(info_));
  ASSERT_TRUE(mgr->create_snapshot("def-1", {"/data"}));
  cluster().write_file("/data/f", "changed since the snapshot", "bob");

  Job_Activity act{};
  // The same checks run on the live tree (null manager) and on the snapshot.
  for (const HDFS_Snapshot_Manager_var& snap : {HDFS_Snapshot_Manager_var(), mgr}) {
    HDFS_Backup_Callback_Factory factory(info_, &act, snap, true);
    MTF::IBackup_Callback_var cb = factory.make();
    ASSERT_TRUE(cb.get() != nullptr);
    ASSERT_TRUE(cb->lists_with_status());
    std::vector<MTF::Listed_Entry> listed;
    ASSERT_TRUE(cb->read_dir_stats("/data", listed));
    ASSERT_EQ(listed.size(), 2u);
    for (const MTF::Listed_Entry& e : listed) {
      SCOPED_TRACE(e.name + (snap ? " in the snapshot" : " live"));
      MTF::Callback_Stat st;
      ASSERT_TRUE(cb->lstat(("/data/" + e.name).c_str(), st));
      EXPECT_EQ(e.st.mode, st.mode);
      EXPECT_EQ(e.st.size, st.size);
      EXPECT_EQ(e.st.blocks, st.blocks);
      EXPECT_EQ(e.st.blksize, st.blksize);
      EXPECT_EQ(e.st.nlink, st.nlink);
      EXPECT_EQ(e.st.mtime, st.mtime);
      EXPECT_EQ(e.st.atime, st.atime);
      EXPECT_EQ(e.st.owner, st.owner);
      EXPECT_EQ(e.st.group, st.group);
    }
    // Finds the entry for f whatever the listing order: alice in the snapshot, bob live.
    EXPECT_EQ(listed[0].name == "f" ? listed[0].st.owner : listed[1].st.owner, snap ? "alice" : "bob");
    listed.clear();
    // Listing a missing directory still returns true, with no entries.
    EXPECT_TRUE(cb->read_dir_stats("/nowhere", listed));
    EXPECT_TRUE(listed.empty());
  }
  EXPECT_TRUE(mgr->delete_snapshot());
}

// After 100 bytes the fault deletes the file, so the reader's attempt to reopen it finds nothing;
// the first read fills the buffer with 100 bytes and the second returns E_SKIP.
TEST_F(Snapshot_Backup, AFileDeletedWhileItIsReadIsSkipped)
{
  // The connection breaks in the middle of the file, which is gone when the
  // reader opens it again to go on.
  cluster().write_file("/data/f", std::string(1000, 'x'));
  fakehdfs::Fault f;
  f.op = "read";
  f.path = "/data/f";
  f.after_bytes = 100;
  f.delete_file = true;
  cluster().add_fault(f);
  Job_Activity act{};
  // A non-zero retry window lets the reader try to reopen the file instead of failing at once.
  info_.max_seconds_retry = 30;
  HDFS_Backup_Callback_Factory factory(info_, &act, HDFS_Snapshot_Manager_var(), true);
  MTF::IBackup_Callback_var cb = factory.make();
  ASSERT_TRUE(cb.get() != nullptr);
  MTF::IFile_Reader_var r = cb->make_file_reader();
  ASSERT_EQ(r->open("/data/f"), MTF::E_OK);
  MTF::Buffer buf(100);
  EXPECT_EQ(r->read(buf), MTF::E_OK);
  EXPECT_EQ(buf.used_size(), 100u);
  EXPECT_EQ(r->read(buf), MTF::E_SKIP);
  r->close();
  EXPECT_FALSE(cluster().exists("/data/f"));
}

// Paths under /data are read from the snapshot: the size is 6, the length of "before", and "new",
// created later, is not listed. /outside/g lies outside it and is read live.
TEST_F(Snapshot_Backup, CallbacksReadTheSnapshotUnderLiveNames)
{
  cluster().write_file("/data/a/f", "before");
  cluster().write_file("/outside/g", "live");
  cluster().allow_snapshot("/data");
  HDFS_Snapshot_Manager_var mgr(new HDFS_Snapshot_Manager);
  ASSERT_TRUE(mgr->init(info_));
  ASSERT_TRUE(mgr->create_snapshot("def-1", {"/data"}));
  cluster().write_file("/data/a/f", "after, and longer");
  cluster().write_file("/data/a/new", "n");

  Job_Activity act{};
  HDFS_Backup_Callback_Factory factory(info_, &act, mgr, true);
  MTF::IBackup_Callback_var cb = factory.make();
  ASSERT_TRUE(cb.get() != nullptr);
  MTF::Callback_Stat st;
  ASSERT_TRUE(cb->lstat("/data/a/f", st));
  EXPECT_EQ(st.size, 6u);
  EXPECT_EQ(read_through(*cb, "/data/a/f"), "before");
  EXPECT_EQ(read_through(*cb, "/outside/g"), "live");
  Directory_Entry_List entries;
  ASSERT_TRUE(cb->read_dirs("/data/a", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().name, "f");
}

}  // namespace
