// Namespace calls: status records, listings, attributes, directories,
// deletion and path forms.

#include "testing/fakehdfs/store/fs_util.h"
#include "tests/testing/fakehdfs/libhdfs_fixture.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fakehdfs_test {
namespace {

// Collects the mName of the first n entries, in listing order.
std::vector<std::string> names(hdfsFileInfo* infos, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(infos[i].mName);
  return out;
}

TEST_F(Fake_Hdfs_Test, StatusGivesFullUrisSecondsAndStoredAttributes) {
  cluster_->write_file("/data/f", "0123456789");
  // Times are given in milliseconds, mtime then atime. Status reports whole seconds by dropping
  // the rest, so 1700000000123 becomes 1700000000 and 1600000000999 becomes 1600000000.
  cluster_->set_times("/data/f", 1700000000123, 1600000000999);
  fakehdfs::Attrs a;
  a.owner = "bob";
  a.group = "analysts";
  a.permission = 0640;
  a.replication = 2;
  cluster_->set_attrs("/data/f", a);
  hdfsFS fs = connected();

  hdfsFileInfo* f = lib.hdfsGetPathInfo(fs, "/data/f");
  ASSERT_NE(f, nullptr);
  // mName is the full URI: the NameNode's URI followed by the path.
  EXPECT_EQ(std::string(f->mName), cluster_->uri("nn1") + "/data/f");
  EXPECT_EQ(f->mKind, kObjectKindFile);
  EXPECT_EQ(f->mSize, 10);
  EXPECT_EQ(f->mLastMod, 1700000000);
  EXPECT_EQ(f->mLastAccess, 1600000000);
  EXPECT_STREQ(f->mOwner, "bob");
  EXPECT_STREQ(f->mGroup, "analysts");
  EXPECT_EQ(f->mPermissions, 0640);
  EXPECT_EQ(f->mReplication, 2);
  // No block size was set, so the file reports the 134217728-byte default.
  EXPECT_EQ(f->mBlockSize, 134217728);
  lib.hdfsFreeFileInfo(f, 1);

  hdfsFileInfo* d = lib.hdfsGetPathInfo(fs, "/data");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->mKind, kObjectKindDirectory);
  // A directory without stored attributes gets the defaults hdfs, supergroup and 0755, with zero
  // replication, block size and size.
  EXPECT_STREQ(d->mOwner, "hdfs");
  EXPECT_STREQ(d->mGroup, "supergroup");
  EXPECT_EQ(d->mPermissions, 0755);
  EXPECT_EQ(d->mReplication, 0);
  EXPECT_EQ(d->mBlockSize, 0);
  EXPECT_EQ(d->mSize, 0);
  lib.hdfsFreeFileInfo(d, 1);

  errno = 0;
  EXPECT_EQ(lib.hdfsGetPathInfo(fs, "/data/none"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Fake_Hdfs_Test, ListingIsSortedEmptyIsNullWithErrnoZeroAndMissingIsEnoent) {
  cluster_->write_file("/data/b", "b");
  cluster_->write_file("/data/a", "a");
  cluster_->make_dir("/data/c");
  cluster_->make_dir("/empty");
  hdfsFS fs = connected();
  std::string base = cluster_->uri("nn1");

  int n = -1;
  hdfsFileInfo* infos = lib.hdfsListDirectory(fs, "/data", &n);
  ASSERT_EQ(n, 3);
  // Sorted by name, although b was written before a.
  EXPECT_EQ(names(infos, n),
            (std::vector<std::string>{base + "/data/a", base + "/data/b", base + "/data/c"}));
  // infos[2] is c, which was made as a directory.
  EXPECT_EQ(infos[2].mKind, kObjectKindDirectory);
  lib.hdfsFreeFileInfo(infos, n);

  struct Case {
    const char* path;
    int err;
  } empty_cases[] = {{"/empty", 0}, {"/missing", ENOENT}};
  for (const auto& c : empty_cases) {
    SCOPED_TRACE(c.path);
    n = -1;
    // Set to a value other than 0 and ENOENT, so the empty case shows errno is cleared rather than
    // left alone.
    errno = 12345;
    EXPECT_EQ(lib.hdfsListDirectory(fs, c.path, &n), nullptr);
    EXPECT_EQ(errno, c.err);
    // n is set to 0 for both an empty and a missing directory.
    EXPECT_EQ(n, 0);
  }

  infos = lib.hdfsListDirectory(fs, "/data/a", &n);  // a file lists as itself
  ASSERT_EQ(n, 1);
  EXPECT_EQ(std::string(infos[0].mName), base + "/data/a");
  lib.hdfsFreeFileInfo(infos, n);
}

// A listing reads attributes its own way (one look at the meta directory
// per listing); every entry must still match what a status call reports,
// live and in a snapshot, with and without an attribute file.
TEST_F(Fake_Hdfs_Test, ListingEntriesMatchTheirStatus) {
  cluster_->write_file("/data/plain", "p");
  cluster_->write_file("/data/owned", "owned");
  cluster_->make_dir("/data/sub");
  cluster_->make_dir("/data/sub2");
  fakehdfs::Attrs a;
  a.owner = "carol";
  a.permission = 0600;
  a.replication = 1;
  cluster_->set_attrs("/data/owned", a);
  // Set after owned took its attributes, so only sub2 gets the group ops, and owned keeps the
  // default group.
  a.group = "ops";
  cluster_->set_attrs("/data/sub2", a);
  cluster_->allow_snapshot("/data");
  std::string snap = cluster_->create_snapshot("/data", "s1");
  // The snapshot keeps plain's earlier attributes, so plain's owner is hdfs there and carol only
  // in the live tree.
  cluster_->set_attrs("/data/plain", a);  // after the snapshot: live only
  hdfsFS fs = connected();

  // Runs the same checks over the live /data and over the snapshot path that create_snapshot
  // returned.
  for (const std::string& dir : {std::string("/data"), snap}) {
    SCOPED_TRACE(dir);
    int n = 0;
    hdfsFileInfo* infos = lib.hdfsListDirectory(fs, dir.c_str(), &n);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(infos[i].mName);
      // Each listed entry is looked up again by its full-URI name and must agree field by field.
      hdfsFileInfo* one = lib.hdfsGetPathInfo(fs, infos[i].mName);
      ASSERT_NE(one, nullptr);
      EXPECT_STREQ(infos[i].mName, one->mName);
      EXPECT_EQ(infos[i].mKind, one->mKind);
      EXPECT_EQ(infos[i].mSize, one->mSize);
      EXPECT_EQ(infos[i].mLastMod, one->mLastMod);
      EXPECT_STREQ(infos[i].mOwner, one->mOwner);
      EXPECT_STREQ(infos[i].mGroup, one->mGroup);
      EXPECT_EQ(infos[i].mPermissions, one->mPermissions);
      EXPECT_EQ(infos[i].mReplication, one->mReplication);
      lib.hdfsFreeFileInfo(one, 1);
    }
    // owned, plain, sub, sub2
    EXPECT_STREQ(infos[0].mOwner, "carol");
    EXPECT_STREQ(infos[1].mOwner, dir == snap ? "hdfs" : "carol");
    // sub has no stored attributes, so it keeps the default group.
    EXPECT_STREQ(infos[2].mGroup, "supergroup");
    EXPECT_STREQ(infos[3].mGroup, "ops");
    lib.hdfsFreeFileInfo(infos, n);
  }
}

TEST_F(Fake_Hdfs_Test, NewFilesBelongToTheirCreatorWithTheParentsGroup) {
  cluster_->make_dir("/shared");
  fakehdfs::Attrs a;
  a.group = "analysts";
  cluster_->set_attrs("/shared", a);
  hdfsFS fs = connected("nn1", "alice");
  // Replication 2 and block size 1048576 are passed to the create and come back in the status.
  hdfsFile f = lib.hdfsOpenFile(fs, "/shared/sub/f", O_WRONLY, 0, 2, 1048576);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(lib.hdfsCloseFile(fs, f), 0);

  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status("/shared/sub/f", st));
  EXPECT_EQ(st.owner, "alice");
  EXPECT_EQ(st.group, "analysts");
  EXPECT_EQ(st.replication, 2);
  EXPECT_EQ(st.block_size, 1048576);
  // No mode is passed, and the new file gets 0644.
  EXPECT_EQ(st.permission, 0644);
  // The missing parent /shared/sub is created with the file's owner alice and with the group
  // analysts taken from /shared.
  ASSERT_TRUE(cluster_->status("/shared/sub", st));  // created on the way
  EXPECT_EQ(st.owner, "alice");
  EXPECT_EQ(st.group, "analysts");
}

TEST_F(Fake_Hdfs_Test, ChownChmodAndUtimeChangeOnlyWhatTheyAreGiven) {
  cluster_->write_file("/f", "x");
  cluster_->set_times("/f", 1000000000000, 1100000000000);
  hdfsFS fs = connected();
  // Passing both as null changes nothing; with only the owner given, the group stays supergroup.
  EXPECT_EQ(lib.hdfsChown(fs, "/f", nullptr, nullptr), 0);
  EXPECT_EQ(lib.hdfsChown(fs, "/f", "carol", nullptr), 0);
  // The sticky bit in 01700 is kept along with the mode bits.
  EXPECT_EQ(lib.hdfsChmod(fs, "/f", 01700), 0);
  // An atime of -1 leaves atime at 1100000000000, and the mtime given in seconds is stored as
  // 1200000000000 ms.
  EXPECT_EQ(lib.hdfsUtime(fs, "/f", 1200000000, -1), 0);
  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status("/f", st));
  EXPECT_EQ(st.owner, "carol");
  EXPECT_EQ(st.group, "supergroup");
  EXPECT_EQ(st.permission, 01700);
  EXPECT_EQ(st.mtime_ms, 1200000000000);
  EXPECT_EQ(st.atime_ms, 1100000000000);

  struct Case {
    const char* what;
    std::function<int()> call;
  } missing[] = {{"chown", [&] { return lib.hdfsChown(fs, "/none", "x", "y"); }},
                 {"chmod", [&] { return lib.hdfsChmod(fs, "/none", 0644); }},
                 {"utime", [&] { return lib.hdfsUtime(fs, "/none", 1, 1); }}};
  for (const auto& c : missing) {
    SCOPED_TRACE(c.what);
    errno = 0;
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(errno, ENOENT);
  }
}

TEST_F(Fake_Hdfs_Test, DeleteAndCreateDirectoryFollowHdfsRules) {
  // /d holds a file two levels down, so a non-recursive delete of /d meets a non-empty directory.
  cluster_->write_file("/d/sub/f", "x");
  cluster_->write_file("/file", "x");
  hdfsFS fs = connected();

  // Deleting a missing path reports EIO, not ENOENT, and a non-recursive delete of a non-empty
  // directory reports the generic internal error.
  struct Case {
    const char* what;
    std::function<int()> call;
    int err;
  } cases[] = {
      {"delete missing", [&] { return lib.hdfsDelete(fs, "/none", 1); }, EIO},
      {"delete non-empty, not recursive", [&] { return lib.hdfsDelete(fs, "/d", 0); },
       FAKEHDFS_EINTERNAL},
      {"mkdir over a file", [&] { return lib.hdfsCreateDirectory(fs, "/file"); }, EEXIST},
      {"mkdir below a file", [&] { return lib.hdfsCreateDirectory(fs, "/file/x"); }, ENOTDIR},
      {"mkdir with ':'", [&] { return lib.hdfsCreateDirectory(fs, "/a:b"); }, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(errno, c.err);
  }

  // Creates every missing parent, and repeating the call on an existing directory also returns 0.
  EXPECT_EQ(lib.hdfsCreateDirectory(fs, "/new/a/b"), 0);
  EXPECT_EQ(lib.hdfsCreateDirectory(fs, "/new/a/b"), 0);  // already there
  EXPECT_EQ(lib.hdfsExists(fs, "/new/a/b"), 0);

  fakehdfs::Attrs a;
  a.owner = "old";
  cluster_->set_attrs("/d/sub/f", a);
  // The recursive delete removes /d with everything below it.
  EXPECT_EQ(lib.hdfsDelete(fs, "/d", 1), 0);
  EXPECT_EQ(lib.hdfsExists(fs, "/d"), -1);
  EXPECT_EQ(errno, ENOENT);
  // The attributes went with the data: a new file there starts afresh.
  cluster_->write_file("/d/sub/f", "y");
  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status("/d/sub/f", st));
  EXPECT_EQ(st.owner, "hdfs");
}

// HDFS takes names of up to 255 bytes: each keeps the attributes it is
// given through a status call, a listing, a snapshot and a delete, and a
// name of up to 254 bytes keeps them where trees written before have them.
TEST_F(Fake_Hdfs_Test, EveryNameHdfsTakesKeepsItsAttributes) {
  // The cases are a 254-byte and a 255-byte file name, a 255-byte directory, and a 255-byte file
  // inside that directory.
  std::string const longest_dir = "/d/" + std::string(255, 'd');
  struct Case {
    std::string path;
    bool is_dir;
  } const cases[] = {
      {"/d/" + std::string(254, 'a'), false},
      {"/d/" + std::string(255, 'b'), false},
      {longest_dir, true},
      {longest_dir + "/" + std::string(255, 'f'), false},
  };
  hdfsFS fs = connected();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    // Directories are made with hdfsCreateDirectory and files with put. Each then gets owner
    // carol, group ops and mode 0750 or 0604.
    ASSERT_TRUE(c.is_dir ? lib.hdfsCreateDirectory(fs, c.path.c_str()) == 0 : put(fs, c.path, "x"));
    EXPECT_EQ(lib.hdfsChown(fs, c.path.c_str(), "carol", "ops"), 0);
    EXPECT_EQ(lib.hdfsChmod(fs, c.path.c_str(), c.is_dir ? 0750 : 0604), 0);
  }
  cluster_->allow_snapshot("/d");
  std::string const snap = cluster_->create_snapshot("/d", "s1");
  for (const std::string& top : {std::string("/d"), snap}) {
    for (const auto& c : cases) {
      // Drops the leading "/d", so the same relative path is checked under the live /d and under
      // the snapshot.
      std::string const path = top + c.path.substr(2);
      SCOPED_TRACE(path.size());
      hdfsFileInfo* one = lib.hdfsGetPathInfo(fs, path.c_str());
      ASSERT_NE(one, nullptr);
      EXPECT_STREQ(one->mOwner, "carol");
      EXPECT_STREQ(one->mGroup, "ops");
      EXPECT_EQ(one->mPermissions, c.is_dir ? 0750 : 0604);
      lib.hdfsFreeFileInfo(one, 1);
      // A listing reads the attributes its own way.
      std::string const parent = path.substr(0, path.rfind('/'));
      int n = 0;
      hdfsFileInfo* listed = lib.hdfsListDirectory(fs, parent.c_str(), &n);
      ASSERT_NE(listed, nullptr);
      int found = 0;
      for (int i = 0; i < n; ++i) {
        std::string const name = listed[i].mName;
        // Listed names are full URIs, so an entry is matched by its path as a suffix, and exactly
        // one entry must match.
        if (name.size() < path.size() || name.compare(name.size() - path.size(), path.size(), path) != 0)
          continue;
        ++found;
        EXPECT_STREQ(listed[i].mOwner, "carol");
        EXPECT_EQ(listed[i].mPermissions, c.is_dir ? 0750 : 0604);
      }
      EXPECT_EQ(found, 1);
      lib.hdfsFreeFileInfo(listed, n);
    }
  }
  // The 254-byte name's attributes sit in a regular file under meta/d, named ':' followed by the
  // name.
  EXPECT_TRUE(std::filesystem::is_regular_file(cluster_->dir() + "/meta/d/:" + std::string(254, 'a')));

  // The attributes go with the entry: a new file there starts afresh.
  const std::string& longest = cases[1].path;
  // cases[1] is the 255-byte file name.
  EXPECT_EQ(lib.hdfsDelete(fs, longest.c_str(), 0), 0);
  cluster_->write_file(longest, "y");
  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status(longest, st));
  EXPECT_EQ(st.owner, "hdfs");
  EXPECT_EQ(st.permission, 0644);
}

TEST_F(Fake_Hdfs_Test, PathFormsResolveLikeHdfs) {
  cluster_->write_file("/user/alice/rel", "relative");
  cluster_->write_file("/abs/f", "absolute");
  hdfsFS fs = connected("nn1", "alice");
  // A relative path resolves under /user/alice, the home of the connecting user.
  EXPECT_EQ(get(fs, "rel", 16), "relative");
  EXPECT_EQ(get(fs, (cluster_->uri("nn1") + "/abs/f").c_str(), 16), "absolute");
  // Repeated slashes, "." and ".." are folded, so this names /abs/f.
  EXPECT_EQ(get(fs, "//abs/./x/../f", 16), "absolute");
  errno = 0;
  // A ".." that climbs above the root is refused with EINVAL.
  EXPECT_EQ(lib.hdfsOpenFile(fs, "/../f", O_RDONLY, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace fakehdfs_test

namespace fakehdfs_test {
namespace {

TEST_F(Fake_Hdfs_Test, PermissionsBindEveryUserButTheSuperuser) {
  // Turns on permission checking and gives alice the group analysts.
  cluster_->update_control([](fakehdfs::Json& j) {
    fakehdfs::Json security = j["security"];
    security.set("permissions", true);
    fakehdfs::Json groups = fakehdfs::Json::object();
    fakehdfs::Json alices = fakehdfs::Json::array();
    alices.push_back("analysts");
    groups.set("alice", alices);
    security.set("groups", groups);
    j.set("security", security);
  });
  cluster_->make_dir("/hdfs_only");  // hdfs, 755
  cluster_->write_file("/hdfs_only/f", "x");
  // /home/alice and its file mine belong to alice, while /closed is hdfs's with mode 0700.
  cluster_->make_dir("/home/alice", "alice");
  cluster_->write_file("/home/alice/mine", "x", "alice");
  cluster_->make_dir("/closed");
  fakehdfs::Attrs closed;
  closed.permission = 0700;
  cluster_->set_attrs("/closed", closed);
  cluster_->write_file("/closed/f", "x");

  hdfsFS alice = connected("nn1", "alice");
  hdfsFS hdfs = connected("nn1", "hdfs");
  struct Case {
    const char* what;
    std::function<int(hdfsFS)> call;
    bool alice_may;
  } const cases[] = {
      {"read a 644 file", [&](hdfsFS fs) { return get(fs, "/hdfs_only/f", 16) == "x" ? 0 : -1; }, true},
      {"create in another's 755 directory",
       [&](hdfsFS fs) { return lib.hdfsCreateDirectory(fs, "/hdfs_only/d"); }, false},
      {"create below its own directory",
       [&](hdfsFS fs) { return lib.hdfsCreateDirectory(fs, "/home/alice/d/e"); }, true},
      {"stat below a 700 directory",
       [&](hdfsFS fs) {
         hdfsFileInfo* i = lib.hdfsGetPathInfo(fs, "/closed/f");
         lib.hdfsFreeFileInfo(i, 1);
         return i != nullptr ? 0 : -1;
       },
       false},
      {"give its file away", [&](hdfsFS fs) { return lib.hdfsChown(fs, "/home/alice/mine", "bob", nullptr); },
       false},
      {"change its file to one of its groups",
       [&](hdfsFS fs) { return lib.hdfsChown(fs, "/home/alice/mine", nullptr, "analysts"); }, true},
      {"chmod its own file", [&](hdfsFS fs) { return lib.hdfsChmod(fs, "/home/alice/mine", 0600); }, true},
      {"chmod another's file", [&](hdfsFS fs) { return lib.hdfsChmod(fs, "/hdfs_only/f", 0600); }, false},
      {"touch a file it may not write", [&](hdfsFS fs) { return lib.hdfsUtime(fs, "/hdfs_only/f", 1, 1); }, false},
      {"append to another's file",
       [&](hdfsFS fs) {
         hdfsFile f = lib.hdfsOpenFile(fs, "/hdfs_only/f", O_WRONLY | O_APPEND, 0, 0, 0);
         return f != nullptr ? lib.hdfsCloseFile(fs, f) : -1;
       },
       false},
      {"delete in another's directory", [&](hdfsFS fs) { return lib.hdfsDelete(fs, "/hdfs_only/f", 0); }, false},
  };
  for (const auto& c : cases) {
    errno = 0;
    // Each case runs first as alice, and every refusal must report EACCES.
    int const rc = c.call(alice);
    EXPECT_EQ(rc == 0, c.alice_may) << c.what;
    if (!c.alice_may) {
      EXPECT_EQ(errno, EACCES) << c.what;
    }
  }
  // The superuser passes every check.
  for (const auto& c : cases) EXPECT_EQ(c.call(hdfs), 0) << c.what;
  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status("/home/alice/mine", st));
  EXPECT_EQ(st.owner, "bob");
}

// As a NameNode serves parallel clients: while one entry is being changed
// (its lock held, here by this test as another process would hold it), a
// change of another entry goes on, and one of the same entry waits.
TEST_F(Fake_Hdfs_Test, AChangeOfOneEntryHoldsUpOnlyThatEntry) {
  // Maps an HDFS path to its live attribute location in the cluster's layout, which is what the
  // lock is taken on.
  auto attrs = [&](const std::string& path) {
    fakehdfs::Hdfs_Path p;
    int err = 0;
    EXPECT_TRUE(fakehdfs::parse_hdfs_path(path, "/", p, err));
    return cluster_->layout().live_attrs(p);
  };
  std::string other = "/b";
  // Tries /b, then /b0 through /b99, until it finds a name whose lock does not share turns with
  // the lock of /a, so the second change is not held up by a shared turn.
  for (int i = 0; fakehdfs::Cluster_Lock::share_turns(attrs(other), attrs("/a")) && i < 100; ++i)
    other = "/b" + std::to_string(i);
  cluster_->write_file("/a", "x");
  cluster_->write_file(other, "y");
  hdfsFS fs_a = connected();
  hdfsFS fs_b = connected();
  std::atomic<bool> a_done(false), b_done(false);
  std::thread change_a, change_b;
  {
    // Holds the lock on /a for the rest of this block, as another process changing /a would.
    fakehdfs::Cluster_Lock held(cluster_->dir(), attrs("/a"));
    change_a = std::thread([&] {
      EXPECT_EQ(lib.hdfsChmod(fs_a, "/a", 0600), 0);
      a_done = true;
    });
    change_b = std::thread([&] {
      EXPECT_EQ(lib.hdfsChmod(fs_b, other.c_str(), 0600), 0);
      b_done = true;
    });
    // Waits through up to 30000 sleeps of 1 ms for the other change to finish, while a stays
    // blocked.
    for (int waited_ms = 0; !b_done && waited_ms < 30000; ++waited_ms)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(b_done.load()) << "the change of another entry waited for the held one";
    EXPECT_FALSE(a_done.load()) << "the change of the held entry went on";
  }
  // The lock was released at the end of the block above, so change_a can finish before it is
  // joined.
  change_a.join();
  change_b.join();
  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status("/a", st));
  EXPECT_EQ(st.permission, 0600);
}

TEST_F(Fake_Hdfs_Test, ConcurrentAttributeChangesAreNotLost) {
  cluster_->write_file("/f", "x");
  hdfsFS a = connected();
  hdfsFS b = connected();
  const int rounds = 200;
  // Two connections change the owner and the mode of /f in parallel, 200 rounds each.
  std::thread owners([&] {
    for (int i = 1; i <= rounds; ++i)
      lib.hdfsChown(a, "/f", ("u" + std::to_string(i)).c_str(), nullptr);
  });
  std::thread modes([&] {
    for (int i = 1; i <= rounds; ++i) lib.hdfsChmod(b, "/f", static_cast<short>(0400 + i % 64));
  });
  owners.join();
  modes.join();
  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status("/f", st));
  EXPECT_EQ(st.owner, "u" + std::to_string(rounds));
  // 200 % 64 = 8, so the final mode is 0400 + 8 = 0410. Each field ends at its own last value.
  EXPECT_EQ(st.permission, 0400 + rounds % 64);
}

TEST_F(Fake_Hdfs_Test, ADirectoryMadeAndGivenAwayMeanwhileKeepsItsNewOwner) {
  // alice's mkdir finds /d/x missing and waits there; meanwhile carol makes
  // it and gives it to bob. alice's mkdir then succeeds and changes nothing.
  cluster_->make_dir("/d");
  fakehdfs::Fault f;
  f.op = "mkdir";
  f.path = "/d/x";
  // hold stops alice's mkdir of /d/x at the fault until release is called.
  f.hold = true;
  std::string const id = cluster_->add_fault(f);
  hdfsFS alice = connected("nn1", "alice");
  hdfsFS carol = connected("nn1", "carol");
  // Starts at -1, so a mkdir that never returned counts as a failure.
  int rc = -1;
  // Alice's mkdir runs on its own thread because it blocks at the held fault.
  std::thread mkdir([&] { rc = lib.hdfsCreateDirectory(alice, "/d/x"); });
  // True once alice's call has reached the hold.
  bool const held = cluster_->wait_held(id);
  if (held) {
    EXPECT_EQ(lib.hdfsCreateDirectory(carol, "/d/x"), 0);
    EXPECT_EQ(lib.hdfsChown(carol, "/d/x", "bob", nullptr), 0);
  }
  // Released whether or not the hold was reached, so the thread can finish before it is joined.
  cluster_->release(id);
  mkdir.join();
  // Asserted only after the join, since returning from the test with a joinable std::thread would
  // end the program.
  ASSERT_TRUE(held);
  EXPECT_EQ(rc, 0);
  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status("/d/x", st));
  EXPECT_EQ(st.owner, "bob");
  EXPECT_TRUE(st.is_dir);
}

}  // namespace
}  // namespace fakehdfs_test
