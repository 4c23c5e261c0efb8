// The resumption client against a one-NameNode fake cluster: a broken
// connection is repaired by reconnecting to the same NameNode; reads resume
// at their offset and writes replay what the NameNode lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>

#include "hadoop/hdfs_client/hdfs_client_factory.h"
#include "hadoop/hdfs_client/hdfs_resumption_client.h"
#include "tests/hadoop/hdfs_client/fake_hdfs_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using hdfs_client_test::Fake_Hdfs_Client_Test;

// Each test starts with client_ connected to nn1 using options(600). log_ collects the module's
// log lines for the test's whole lifetime.
class Resumption_Test : public Fake_Hdfs_Client_Test {
protected:
  void SetUp() override
  {
    Fake_Hdfs_Client_Test::SetUp();
    ASSERT_TRUE(connect(client_, "nn1", options(600)));
  }

  // Registers one fault for the next `op`, armed after `after_bytes` bytes. With delete_file the
  // fake cluster also removes the file, which AFileDeletedWhileBeingReadIsSkipped relies on.
  void break_at(const std::string& op, std::int64_t after_bytes, bool delete_file = false)
  {
    fakehdfs::Fault f;
    f.op = op;
    f.after_bytes = after_bytes;
    f.delete_file = delete_file;
    cluster_->add_fault(f);
  }

  // Writes `content` to `path` in `chunk`-sized writes and closes; the
  // count written (or the first failure).
  ssize_t put(const std::string& path, const std::string& content, std::size_t chunk,
              HDFS_Client::Open_Mode mode = HDFS_Client::MODE_WRITE)
  {
    // Distinct return codes tell the failures apart: -100 means open failed, a short write returns
    // its own value, -200 means close failed, and success returns content.size().
    if (!client_.open(path.c_str(), mode, 0))
      return -100;
    std::size_t done = 0;
    while (done < content.size()) {
      // The last piece may be shorter than chunk. For example, 10 bytes in chunks of 4 go out as
      // 4, 4 and 2.
      std::size_t const n = std::min(chunk, content.size() - done);
      ssize_t const w = client_.write(content.data() + done, n);
      if (w != static_cast<ssize_t>(n))
        return w;
      done += n;
    }
    return client_.close(true) ? static_cast<ssize_t>(done) : -200;
  }

  HDFS_Resumption_Client client_;
  test_support::Log_Capture log_;
};

TEST_F(Resumption_Test, ReadResumesAtTheOffsetDelivered)
{
  std::string const content = pattern(10000);
  cluster_->write_file("/f", content);
  // The read connection breaks after 3000 bytes, while read_all goes on asking in pieces of 1000.
  // The content must still arrive complete and in order.
  break_at("read", 3000);
  EXPECT_EQ(read_all(client_, "/f", 1000), content);
  // The single NameNode is simply connected to again.
  EXPECT_EQ(counter("connect.nn1"), 2);
}

TEST_F(Resumption_Test, AFileDeletedWhileBeingReadIsSkipped)
{
  cluster_->write_file("/gone", pattern(10000));
  break_at("read", 3000, true);
  ssize_t result = 0;
  read_all(client_, "/gone", 1000, &result);
  // read_all reports the failure code through its out parameter. A file removed mid-read ends with
  // -3 and a warning instead of a retry.
  EXPECT_EQ(result, -3);
  EXPECT_TRUE(log_.contains(LM_WARNING, "File not found that failed to open '/gone' and skip it."));
  // The file really is gone, so a fresh open fails too.
  EXPECT_FALSE(client_.open("/gone", HDFS_Client::MODE_READ, 0));
}

TEST_F(Resumption_Test, AWriteThatPartlyReachedTheFileWritesOnlyTheRest)
{
  std::string const content = pattern(4096);
  break_at("write", 1000);
  ASSERT_TRUE(client_.open("/w", HDFS_Client::MODE_WRITE, 0));
  // A single 4096-byte call spans the break and still returns the full count.
  EXPECT_EQ(client_.write(content.data(), content.size()), 4096);
  ASSERT_TRUE(client_.close(true));
  EXPECT_EQ(cluster_->read_file("/w"), content);
  // The failed call's first 1000 bytes stayed; only the rest went again.
  EXPECT_EQ(counter("bytes.replayed"), 0);
  // 4096 - 1000 = 3096. The 1000 bytes that reached the file before the break are not sent a
  // second time.
  EXPECT_EQ(counter("bytes.written"), 3096);
}

TEST_F(Resumption_Test, BytesTheNameNodeLostAreReplayedOnce)
{
  // Bytes become durable in units of 4096 (and at flush and close), so a
  // break loses the tail written since.
  cluster_->set_rpc_option("ack_bytes", 4096);
  std::string const content = pattern(20000);
  break_at("write", 9500);
  EXPECT_EQ(put("/w", content, 1000), 20000);
  EXPECT_EQ(cluster_->read_file("/w"), content);
  // With writes of 1000 and a break at 9500, the writes through 9000 completed. 8192 is the last
  // multiple of 4096 below that, so 9000 - 8192 = 808 unacknowledged bytes were lost.
  EXPECT_EQ(counter("bytes.lost"), 9000 - 8192);
  EXPECT_EQ(counter("bytes.replayed"), counter("bytes.lost"));
}

TEST_F(Resumption_Test, TheWriteLogStaysWithinItsBound)
{
  cluster_->set_rpc_option("ack_bytes", 1 << 30);  // nothing durable before a flush
  // A 64 KiB write log, far smaller than the 2 MiB file.
  ASSERT_TRUE(client_.set_write_log_capacity(64 * 1024));
  std::string const content = pattern(2 << 20);
  break_at("write", 1523456);  // between two flushes
  EXPECT_EQ(put("/big", content, 10000), static_cast<ssize_t>(content.size()));
  EXPECT_EQ(cluster_->read_file("/big"), content);
  EXPECT_GT(counter("bytes.lost"), 0);
  EXPECT_EQ(counter("bytes.replayed"), counter("bytes.lost"));
  // peak and allocated never exceed the capacity. At least 2 MiB / 64 KiB - 1 = 31 bound flushes
  // shows the client flushed as the log filled, instead of growing it.
  EXPECT_LE(client_.write_log().peak(), 64u * 1024);
  EXPECT_LE(client_.write_log().allocated(), 64u * 1024);
  EXPECT_GE(client_.bound_flushes(), 2u * 1024 * 1024 / (64 * 1024) - 1);
}

TEST_F(Resumption_Test, AWriteLongerThanTheLogGoesOutInPieces)
{
  // A single 1 MiB write call with a 64 KiB log. Even within one call, no more than the log holds
  // may be unacknowledged, yet the call still returns the full count.
  cluster_->set_rpc_option("ack_bytes", 1 << 30);
  ASSERT_TRUE(client_.set_write_log_capacity(64 * 1024));
  std::string const content = pattern(1 << 20);
  break_at("write", 700000);
  ASSERT_TRUE(client_.open("/one", HDFS_Client::MODE_WRITE, 0));
  EXPECT_EQ(client_.write(content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ASSERT_TRUE(client_.close(true));
  EXPECT_EQ(cluster_->read_file("/one"), content);
  EXPECT_LE(client_.write_log().peak(), 64u * 1024);
  EXPECT_EQ(counter("bytes.replayed"), counter("bytes.lost"));
}

TEST_F(Resumption_Test, AWriteLogThatNoLongerHoldsTheFileEndFails)
{
  ASSERT_TRUE(client_.set_write_log_capacity(64 * 1024));
  std::string const content = pattern(200000);
  ASSERT_TRUE(client_.open("/cut", HDFS_Client::MODE_WRITE, 0));
  // Twenty writes of 10000 bytes, 200000 in all, far beyond what the 64 KiB log can hold.
  for (std::size_t at = 0; at < content.size(); at += 10000)
    ASSERT_EQ(client_.write(content.data() + at, 10000), 10000);
  // Someone cuts the file behind the writer's back; then the connection breaks.
  ASSERT_EQ(::truncate(cluster_->local_path("/cut").c_str(), 0), 0);
  // With 0, the next write breaks before any byte of it is sent.
  break_at("write", 0);
  // After the truncation the file end no longer matches any offset the log can replay from, so
  // resuming fails and the write returns -1.
  EXPECT_EQ(client_.write(content.data(), 10000), -1);
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to resume write."));
  EXPECT_TRUE(client_.is_open());  // reopened: no further attempt
  // The failure is logged exactly once.
  EXPECT_EQ(log_.count("Failed to resume write."), 1u);
}

TEST_F(Resumption_Test, CloseAndFlushReplayWhatTheyLost)
{
  cluster_->set_rpc_option("ack_bytes", 1 << 30);
  std::string const content = pattern(10240);
  fakehdfs::Fault f;
  // Both rounds reuse one Fault and change only op, so after_bytes keeps its default. With
  // ack_bytes at 1 << 30 nothing is acknowledged, so each round loses and must replay all 10240
  // bytes.
  for (const char* op : {"close", "flush"}) {
    std::string const path = std::string("/") + op;
    ASSERT_TRUE(client_.open(path.c_str(), HDFS_Client::MODE_WRITE, 0));
    ASSERT_EQ(client_.write(content.data(), content.size()), 10240);
    f.op = op;
    cluster_->add_fault(f);
    // For "flush" the explicit flush meets the fault and must succeed by replaying. For "close"
    // the fault hits close(false) itself.
    if (f.op == "flush") {
      ASSERT_TRUE(client_.flush());
    }
    ASSERT_TRUE(client_.close(false)) << op;
    EXPECT_EQ(cluster_->read_file(path), content) << op;
  }
  EXPECT_EQ(counter("bytes.lost"), 2 * 10240);
  EXPECT_EQ(counter("bytes.replayed"), 2 * 10240);
}

TEST_F(Resumption_Test, AppendingLogsFromTheFileEnd)
{
  cluster_->set_rpc_option("ack_bytes", 4096);
  // The seeds 7 and 8 make head and tail differ, so a misplaced or repeated byte changes the file.
  std::string const head = pattern(5000, 7);
  cluster_->write_file("/a", head);
  std::string const tail = pattern(6000, 8);
  ASSERT_TRUE(client_.open("/a", HDFS_Client::MODE_APPEND, 0));
  ASSERT_EQ(client_.write(tail.data(), 3000), 3000);
  break_at("write", 0);
  ASSERT_EQ(client_.write(tail.data() + 3000, 3000), 3000);
  ASSERT_TRUE(client_.close(true));
  EXPECT_EQ(cluster_->read_file("/a"), head + tail);
  // The first 3000 appended bytes were below the 4096 acknowledgement unit, so they were lost and
  // replayed. The 5000 bytes already in the file were not.
  EXPECT_EQ(counter("bytes.replayed"), 3000);
}

TEST_F(Resumption_Test, CancellationEndsReadsAndWrites)
{
  auto canceled = std::make_shared<std::atomic<bool> >(false);
  HDFS_Client::Options opts = options(600);
  // is_canceled is the hook the client polls. Flipping the shared flag stops the client's next
  // call.
  opts.is_canceled = [canceled] { return canceled->load(); };
  HDFS_Resumption_Client client;
  ASSERT_TRUE(connect(client, "nn1", opts));
  cluster_->write_file("/r", "data");
  ASSERT_TRUE(client.open("/r", HDFS_Client::MODE_READ, 0));
  canceled->store(true);
  char buf[4];
  errno = 0;
  // A canceled read returns -4 and sets errno to ECANCELED. After that, close fails, leaves
  // nothing open, and new opens are refused.
  EXPECT_EQ(client.read(buf, sizeof buf), -4);
  EXPECT_EQ(errno, ECANCELED);
  EXPECT_FALSE(client.close(false));
  EXPECT_FALSE(client.is_open());
  errno = 0;
  EXPECT_FALSE(client.open("/r", HDFS_Client::MODE_READ, 0));
  EXPECT_EQ(errno, ECANCELED);

  canceled->store(false);
  HDFS_Resumption_Client writer;
  ASSERT_TRUE(connect(writer, "nn1", opts));
  ASSERT_TRUE(writer.open("/w", HDFS_Client::MODE_WRITE, 0));
  canceled->store(true);
  errno = 0;
  // A write cut short by cancellation returns -1 with ECANCELED.
  EXPECT_EQ(writer.write("abc", 3), -1);
  EXPECT_EQ(errno, ECANCELED);
  // The file is let go of at once, so nothing flushes it on the way out.
  EXPECT_FALSE(writer.close(true));
  EXPECT_EQ(errno, ECANCELED);
  EXPECT_FALSE(writer.is_open());
  // A call the stop cuts short is the caller's to report, or not.
  for (const auto& line : log_.lines())
    EXPECT_FALSE(line.priority == LM_ERROR || line.priority == LM_WARNING) << line.text;
}

TEST_F(Resumption_Test, OpenWhileAFileIsOpenChangesNothing)
{
  cluster_->write_file("/one", "1");
  cluster_->write_file("/two", "2");
  ASSERT_TRUE(client_.open("/one", HDFS_Client::MODE_READ, 0));
  // Opening a second file while one is open returns true but keeps the first: the next read still
  // yields '1'.
  EXPECT_TRUE(client_.open("/two", HDFS_Client::MODE_READ, 0));
  char c = 0;
  ASSERT_EQ(client_.read(&c, 1), 1);
  EXPECT_EQ(c, '1');
  errno = 0;
  ASSERT_TRUE(client_.close(false));
  EXPECT_FALSE(client_.open("/missing", HDFS_Client::MODE_READ, 0));
  // After close, a missing file fails with ENOENT. No "Retry(" line appears, so a missing file is
  // not retried.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(log_.contains("Retry("));
}

TEST(HDFS_Client_Factory, MakesEitherKind)
{
  HDFS_Client_Factory factory;
  // make(true) gives the resumption kind. make(false) gives a different kind, which starts
  // unconnected.
  HDFS_Client_var resumption = factory.make(true);
  HDFS_Client_var plain = factory.make(false);
  ASSERT_TRUE(resumption && plain);
  EXPECT_NE(dynamic_cast<HDFS_Resumption_Client*>(resumption.get()), nullptr);
  EXPECT_EQ(dynamic_cast<HDFS_Resumption_Client*>(plain.get()), nullptr);
  EXPECT_FALSE(plain->is_connected());
}

}  // namespace
