// Reading and writing, and the faults injected into them.

#include "tests/testing/fakehdfs/libhdfs_fixture.h"

#include <cerrno>
#include <chrono>
#include <string>

namespace fakehdfs_test {
namespace {

using fakehdfs::Fault;

// Gives each offset a letter computed from it: offset 0 is 'a', offset 1 is 'h' (7 % 26), and
// offset 13 is 'o' ((91 + 1) % 26 = 14).
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  return s;
}

// A fault on op that lets `after` bytes of that op through before it fires.
Fault byte_fault(const char* op, int64_t after) {
  Fault f;
  f.op = op;
  f.after_bytes = after;
  return f;
}

// Returns the length the cluster reports for path, or -1 when it has no status for it. In the
// acknowledgement test this is the acknowledged length.
int64_t visible_length(const fakehdfs::Fake_Cluster& c, const std::string& path) {
  fakehdfs::Entry_Status st;
  return c.status(path, st) ? st.length : -1;
}

TEST_F(Fake_Hdfs_Test, WrittenDataReadsBackAndAppendExtendsIt) {
  hdfsFS fs = connected();
  std::string data = pattern(100000);
  ASSERT_TRUE(put(fs, "/data/f", data));
  EXPECT_EQ(get(fs, "/data/f", 4096), data);
  EXPECT_EQ(cluster_->read_file("/data/f"), data);

  hdfsFile f = lib.hdfsOpenFile(fs, "/data/f", O_WRONLY | O_APPEND, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(lib.hdfsWrite(fs, f, "tail", 4), 4);
  EXPECT_EQ(lib.hdfsFlush(fs, f), 0);
  EXPECT_EQ(lib.hdfsCloseFile(fs, f), 0);
  EXPECT_EQ(get(fs, "/data/f", 65536), data + "tail");

  f = lib.hdfsOpenFile(fs, "/data/f", O_RDONLY, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  char buf[4];
  // 100000 is the old end, where the appended "tail" starts.
  EXPECT_EQ(lib.hdfsSeek(fs, f, 100000), 0);
  EXPECT_EQ(lib.hdfsRead(fs, f, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "tail");
  EXPECT_EQ(lib.hdfsRead(fs, f, buf, 4), 0);  // end of file
  // The file is 100004 bytes long, so 100005 lies past its end.
  EXPECT_EQ(lib.hdfsSeek(fs, f, 100005), -1);  // past the end
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
  EXPECT_EQ(lib.hdfsWrite(fs, f, buf, 1), -1);  // not a writer
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(lib.hdfsCloseFile(fs, f), 0);
  // Only the append open above counts; the plain create made by put does not.
  EXPECT_EQ(cluster_->counter("open.append"), 1);

  // A reader keeps the length it was opened with: what is appended later
  // needs a new open.
  hdfsFile r = lib.hdfsOpenFile(fs, "/data/f", O_RDONLY, 0, 0, 0);
  ASSERT_NE(r, nullptr);
  f = lib.hdfsOpenFile(fs, "/data/f", O_WRONLY | O_APPEND, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(lib.hdfsWrite(fs, f, "more", 4), 4);
  EXPECT_EQ(lib.hdfsCloseFile(fs, f), 0);
  // r was opened at length 100004. Seeking to that end succeeds but reads nothing, even though
  // "more" has since been appended, and 100005 is still refused.
  EXPECT_EQ(lib.hdfsSeek(fs, r, 100004), 0);
  EXPECT_EQ(lib.hdfsRead(fs, r, buf, 4), 0);
  EXPECT_EQ(lib.hdfsSeek(fs, r, 100005), -1);
  EXPECT_EQ(lib.hdfsCloseFile(fs, r), 0);
  EXPECT_EQ(get(fs, "/data/f", 65536), data + "tailmore");
}

// Each case expects the errno HDFS gives: a directory cannot be read (ENOENT) or created over
// (EEXIST), an append needs an existing file, and read-write opens are unsupported.
TEST_F(Fake_Hdfs_Test, OpenRefusesWhatHdfsRefuses) {
  cluster_->make_dir("/dir");
  hdfsFS fs = connected();
  struct Case {
    const char* path;
    int flags;
    int err;
  } cases[] = {
      {"/missing", O_RDONLY, ENOENT},          {"/dir", O_RDONLY, ENOENT},
      {"/dir", O_WRONLY, EEXIST},              {"/missing", O_WRONLY | O_APPEND, ENOENT},
      {"/dir/f", O_RDWR, ENOTSUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " flags " + std::to_string(c.flags));
    errno = 0;
    EXPECT_EQ(lib.hdfsOpenFile(fs, c.path, c.flags, 0, 0, 0), nullptr);
    EXPECT_EQ(errno, c.err);
  }
}

TEST_F(Fake_Hdfs_Test, ReadFaultDeliversTheBytesBeforeItThenBreaksTheConnection) {
  std::string data = pattern(10000);
  cluster_->write_file("/data/f", data);
  struct Case {
    int64_t after;
    std::string expected_sizes;
  } cases[] = {{3000, "1000,1000,1000,"}, {2500, "1000,1000,500,"}};
  // With after 3000, three full 1000-byte reads pass and the fourth fails. With 2500, the third
  // read is cut to 500 bytes and the fourth fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    Fault fault = byte_fault("read", c.after);
    // The fault's path is the parent directory, and it still fires on reads of /data/f below it.
    fault.path = "/data";
    std::string id = cluster_->add_fault(fault);
    hdfsFS fs = connect();
    ASSERT_NE(fs, nullptr);
    hdfsFile f = lib.hdfsOpenFile(fs, "/data/f", O_RDONLY, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    char buf[1000];
    std::string sizes;
    std::string got;
    tSize n;
    while ((n = lib.hdfsRead(fs, f, buf, sizeof buf)) > 0) {
      sizes += std::to_string(n) + ",";
      got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
    EXPECT_EQ(sizes, c.expected_sizes);
    EXPECT_FALSE(cluster_->fault_pending(id));
    EXPECT_EQ(lib.hdfsExists(fs, "/data/f"), -1);  // the connection stays broken
    EXPECT_EQ(lib.hdfsCloseFile(fs, f), 0);        // closing a reader never fails
    lib.hdfsDisconnect(fs);

    // A new connection resumes where the old one stopped.
    fs = connected();
    f = lib.hdfsOpenFile(fs, "/data/f", O_RDONLY, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    // Seeks past the bytes already received, so reading on and joining the two parts gives the
    // whole file.
    ASSERT_EQ(lib.hdfsSeek(fs, f, static_cast<tOffset>(got.size())), 0);
    while ((n = lib.hdfsRead(fs, f, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    lib.hdfsCloseFile(fs, f);
    EXPECT_EQ(got, data);
  }
}

TEST_F(Fake_Hdfs_Test, WriteFaultPersistsOnlyTheBytesBeforeTheBreak) {
  cluster_->add_fault(byte_fault("write", 1000));
  hdfsFS fs = connected();
  std::string data = pattern(4096);
  hdfsFile f = lib.hdfsOpenFile(fs, "/out/f", O_WRONLY, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  errno = 0;
  // The 4096-byte write fails as a whole, yet its first 1000 bytes reach the store.
  EXPECT_EQ(lib.hdfsWrite(fs, f, data.data(), 4096), -1);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
  EXPECT_EQ(lib.hdfsCloseFile(fs, f), -1);  // completing the file needs the NameNode
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
  EXPECT_EQ(cluster_->read_file("/out/f"), data.substr(0, 1000));

  // The resumption: reopen for append, learn the length, write the rest.
  // The broken writer still holds the lease: the first append is refused
  // while the NameNode recovers it.
  hdfsFS again = connected();
  errno = 0;
  EXPECT_EQ(lib.hdfsOpenFile(again, "/out/f", O_WRONLY | O_APPEND, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);  // AlreadyBeingCreatedException
  f = lib.hdfsOpenFile(again, "/out/f", O_WRONLY | O_APPEND, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  hdfsFileInfo* info = lib.hdfsGetPathInfo(again, "/out/f");
  ASSERT_NE(info, nullptr);
  // The appender learns from the reported size where to resume: 1000, so the rest is 4096 - 1000 =
  // 3096 bytes.
  EXPECT_EQ(info->mSize, 1000);
  lib.hdfsFreeFileInfo(info, 1);
  EXPECT_EQ(lib.hdfsWrite(again, f, data.data() + 1000, 3096), 3096);
  EXPECT_EQ(lib.hdfsCloseFile(again, f), 0);
  EXPECT_EQ(cluster_->read_file("/out/f"), data);
  // Nothing was sent twice, and the single recovered lease is counted.
  EXPECT_EQ(cluster_->counter("bytes.replayed"), 0);
  EXPECT_EQ(cluster_->counter("open.append"), 1);
  EXPECT_EQ(cluster_->counter("lease.recoveries"), 1);
}

TEST_F(Fake_Hdfs_Test, UnacknowledgedBytesAreLostAndCountAsReplayedWhenWrittenAgain) {
  // Written bytes become visible only in 4096-byte acknowledgements or on a flush.
  cluster_->set_rpc_option("ack_bytes", 4096);
  hdfsFS fs = connected();
  std::string data = pattern(12000);
  hdfsFile f = lib.hdfsOpenFile(fs, "/out/f", O_WRONLY, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(lib.hdfsWrite(fs, f, data.data(), 100), 100);
  EXPECT_EQ(visible_length(*cluster_, "/out/f"), 0);  // not acknowledged yet
  ASSERT_EQ(lib.hdfsFlush(fs, f), 0);
  EXPECT_EQ(visible_length(*cluster_, "/out/f"), 100);
  for (size_t off = 100; off < 9100; off += 3000)
    ASSERT_EQ(lib.hdfsWrite(fs, f, data.data() + off, 3000), 3000);
  // 9100 bytes have been written; the last acknowledgement boundary at or below that is 2 * 4096 =
  // 8192.
  EXPECT_EQ(visible_length(*cluster_, "/out/f"), 8192);

  // A fault after 0 bytes fails the next write at once.
  cluster_->add_fault(byte_fault("write", 0));
  EXPECT_EQ(lib.hdfsWrite(fs, f, data.data() + 9100, 2900), -1);
  lib.hdfsCloseFile(fs, f);
  EXPECT_EQ(visible_length(*cluster_, "/out/f"), 8192);  // 908 accepted bytes lost

  hdfsFS again = connected();
  EXPECT_EQ(lib.hdfsOpenFile(again, "/out/f", O_WRONLY | O_APPEND, 0, 0, 0), nullptr);  // lease recovery
  f = lib.hdfsOpenFile(again, "/out/f", O_WRONLY | O_APPEND, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  // Resumes from the visible 8192 and writes 3808 bytes. The 908 bytes from 8192 to 9100 are sent
  // a second time and counted as replayed.
  ASSERT_EQ(lib.hdfsWrite(again, f, data.data() + 8192, 12000 - 8192), 12000 - 8192);
  ASSERT_EQ(lib.hdfsCloseFile(again, f), 0);
  EXPECT_EQ(cluster_->read_file("/out/f"), data);
  EXPECT_EQ(cluster_->counter("bytes.replayed"), 9100 - 8192);
}

TEST_F(Fake_Hdfs_Test, ShortReadsAndWritesMoveAtMostTheirLimit) {
  std::string data = pattern(100);
  cluster_->write_file("/f", data);
  cluster_->set_rpc_option("short_read", 7);
  cluster_->set_rpc_option("short_write", 5);
  hdfsFS fs = connected();
  hdfsFile f = lib.hdfsOpenFile(fs, "/f", O_RDONLY, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  char buf[64];
  // short_read caps one read at 7 bytes even with a 64-byte buffer. get still returns all 100
  // bytes because it keeps reading.
  EXPECT_EQ(lib.hdfsRead(fs, f, buf, sizeof buf), 7);
  lib.hdfsCloseFile(fs, f);
  EXPECT_EQ(get(fs, "/f", 64), data);

  f = lib.hdfsOpenFile(fs, "/g", O_WRONLY, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  // short_write caps the write at 5 bytes, and the rest is not stored.
  EXPECT_EQ(lib.hdfsWrite(fs, f, "0123456789", 10), 5);
  EXPECT_EQ(lib.hdfsCloseFile(fs, f), 0);
  EXPECT_EQ(cluster_->read_file("/g"), "01234");
}

TEST_F(Fake_Hdfs_HA_Test, FaultCanFlipTheActiveNameNode) {
  cluster_->write_file("/f", pattern(2000));
  Fault fault = byte_fault("read", 500);
  fault.flip_to = "nn2";
  cluster_->add_fault(fault);
  hdfsFS fs = connected("nn1");
  int err = 0;
  // The fault cuts the first 1000-byte read to 500 bytes, fails the next read and makes nn2
  // active.
  EXPECT_EQ(get(fs, "/f", 1000, &err).size(), 500u);
  EXPECT_EQ(err, FAKEHDFS_EINTERNAL);
  EXPECT_EQ(cluster_->state("nn1"), "standby");
  EXPECT_EQ(cluster_->state("nn2"), "active");
  EXPECT_EQ(get(connected("nn2"), "/f", 1000).size(), 2000u);
}

TEST_F(Fake_Hdfs_Test, CallFaultsFailTheNthCallAndMayDeleteTheFile) {
  cluster_->write_file("/data/f", "content");
  Fault stat;
  stat.op = "stat";
  // after_calls 1 lets the first stat through and fails the second. The third passes because the
  // fault is used up.
  stat.after_calls = 1;
  stat.error = EACCES;  // not 255: the connection survives
  cluster_->add_fault(stat);
  Fault gone;
  gone.op = "read";
  gone.path = "/data/f";
  // Reading /data/f fires this fault, which also deletes the file, so a later open on a new
  // connection finds nothing.
  gone.delete_file = true;
  cluster_->add_fault(gone);

  hdfsFS fs = connected();
  EXPECT_EQ(lib.hdfsExists(fs, "/data/f"), 0);
  EXPECT_EQ(lib.hdfsExists(fs, "/data/f"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(lib.hdfsExists(fs, "/data/f"), 0);

  int err = 0;
  EXPECT_EQ(get(fs, "/data/f", 16, &err), "");
  EXPECT_EQ(err, FAKEHDFS_EINTERNAL);
  errno = 0;
  EXPECT_EQ(lib.hdfsOpenFile(connected(), "/data/f", O_RDONLY, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Fake_Hdfs_Test, OneWriterPerFileUntilItsLeaseIsRecovered) {
  hdfsFS first = connected();
  hdfsFS second = connected();
  hdfsFile w = lib.hdfsOpenFile(first, "/f", O_WRONLY, 0, 0, 0);
  ASSERT_NE(w, nullptr);
  errno = 0;
  // A second writer is refused while the first still holds the lease on /f.
  EXPECT_EQ(lib.hdfsOpenFile(second, "/f", O_WRONLY | O_APPEND, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);  // AlreadyBeingCreatedException

  Fault brk;
  brk.op = "flush";
  cluster_->add_fault(brk);
  EXPECT_EQ(lib.hdfsFlush(first, w), -1);  // breaks the first connection
  errno = 0;
  EXPECT_EQ(lib.hdfsOpenFile(second, "/f", O_WRONLY | O_APPEND, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);  // refused while the lease is recovered
  hdfsFile w2 = lib.hdfsOpenFile(second, "/f", O_WRONLY | O_APPEND, 0, 0, 0);
  ASSERT_NE(w2, nullptr);  // the lease is recovered
  // The broken first connection fails both its write and its close, even after its lease has
  // passed to w2.
  EXPECT_EQ(lib.hdfsWrite(first, w, "x", 1), -1);
  EXPECT_EQ(lib.hdfsCloseFile(second, w2), 0);
  EXPECT_EQ(lib.hdfsCloseFile(first, w), -1);
}

TEST_F(Fake_Hdfs_Test, LatencyIsAddedToEveryCall) {
  cluster_->set_rpc_option("latency_us", 2000);
  hdfsFS fs = connected();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) lib.hdfsExists(fs, "/");
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Ten calls at 2000 us each must take at least 20 ms.
  EXPECT_GE(elapsed, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace fakehdfs_test
