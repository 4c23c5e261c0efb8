// A tree of about 200 MB (mixed sizes, names with spaces and non-ASCII
// characters) goes into the fake HDFS and back through HDFS_Resumption_Client
// while the active NameNode moves across three NameNodes mid-write and
// mid-read, and writes lose or keep part of their bytes when the connection
// breaks. Every file must come back identical, and the library's counters
// must show that what was lost was replayed exactly once.
#include <gtest/gtest.h>

#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hadoop/hdfs_client/hdfs_resumption_client.h"
#include "tests/hadoop/hdfs_client/fake_hdfs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hdfs_client_test::Fake_Hdfs_HA_Client_Test;

const std::size_t CHUNK = 1 << 20;
const std::size_t WRITE_LOG_BOUND = 8 << 20;

struct File_Digest {
  std::uint64_t size = 0;
  XXH64_hash_t hash = 0;
  bool operator==(const File_Digest& o) const { return size == o.size && hash == o.hash; }
};

// relative path -> digest
using Tree_Digest = std::map<std::string, File_Digest>;

// Size and XXH3-64 of a byte stream, fed piece by piece.
class Digester {
public:
  Digester() : state_(XXH3_createState()) { XXH3_64bits_reset(state_); }
  ~Digester() { XXH3_freeState(state_); }
  Digester(const Digester&) = delete;
  Digester& operator=(const Digester&) = delete;

  void update(const void* data, std::size_t n)
  {
    XXH3_64bits_update(state_, data, n);
    size_ += n;
  }
  File_Digest result() const { return File_Digest{size_, XXH3_64bits_digest(state_)}; }

private:
  XXH3_state_t* state_;
  std::uint64_t size_ = 0;
};

// Fills `path` with `size` bytes of a stream seeded by `seed`; their digest.
File_Digest make_file(const fs::path& path, std::uint64_t size, std::uint64_t seed)
{
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(CHUNK / 8);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  Digester digest;
  for (std::uint64_t left = size; left > 0;) {
    for (auto& w : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    std::size_t const n = static_cast<std::size_t>(std::min<std::uint64_t>(left, CHUNK));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    digest.update(block.data(), n);
    left -= n;
  }
  return digest.result();
}

// The source: a few large files, a middle band and many small ones,
// including empty ones, in directories whose names need care.
Tree_Digest make_tree(const fs::path& root)
{
  const std::vector<std::string> dirs = {"", "dir with spaces", "données/été", "日本語 フォルダ",
                                         "deep/a/b/c/d", "Ünïcödé ünd spaces"};
  std::vector<std::uint64_t> sizes = {64u << 20, 48u << 20, 24u << 20, 9437185, 5u << 20, 3145727};
  for (int i = 0; i < 30; ++i)
    sizes.push_back(static_cast<std::uint64_t>(1 + i * 1499999 % (2 << 20)));
  for (int i = 0; i < 140; ++i)
    sizes.push_back(static_cast<std::uint64_t>(i * 7919 % 70000));
  Tree_Digest tree;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::string const name = (i % 3 == 0 ? "file " : i % 3 == 1 ? "файл_" : "fichier é ") + std::to_string(i) + ".bin";
    fs::path const rel = fs::path(dirs[i % dirs.size()]) / name;
    tree[rel.string()] = make_file(root / rel, sizes[i], i + 1);
  }
  fs::create_directories(root / "empty dir");
  return tree;
}

std::uint64_t total_size(const Tree_Digest& tree)
{
  std::uint64_t total = 0;
  for (const auto& f : tree)
    total += f.second.size;
  return total;
}

// Copies a local tree under an HDFS directory, one file at a time. `between`
// runs before every chunk (the test's hook into the cluster).
::testing::AssertionResult upload(HDFS_Client& client, const fs::path& root, const std::string& target,
                                  const std::function<void()>& between)
{
  std::vector<fs::path> entries;
  for (const auto& e : fs::recursive_directory_iterator(root))
    entries.push_back(e.path());
  std::sort(entries.begin(), entries.end());
  std::vector<char> buf(CHUNK);
  for (const fs::path& p : entries) {
    std::string const hdfs = target + "/" + fs::relative(p, root).string();
    if (fs::is_directory(p)) {
      if (!client.make_dir(hdfs.c_str()))
        return ::testing::AssertionFailure() << "make_dir " << hdfs;
      continue;
    }
    if (!client.open(hdfs.c_str(), HDFS_Client::MODE_WRITE, 0))
      return ::testing::AssertionFailure() << "open " << hdfs;
    std::ifstream in(p, std::ios::binary);
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      std::size_t const n = static_cast<std::size_t>(in.gcount());
      if (n == 0)
        break;
      between();
      ssize_t const w = client.write(buf.data(), n);
      if (w != static_cast<ssize_t>(n))
        return ::testing::AssertionFailure() << "write " << hdfs << ": " << w;
    }
    if (!client.close(true))
      return ::testing::AssertionFailure() << "close " << hdfs;
  }
  return ::testing::AssertionSuccess();
}

// Copies an HDFS directory tree into a local directory, listing it with
// get_dir; `got` receives the digest of every file's bytes as delivered,
// under its path relative to the top (`rel`).
::testing::AssertionResult download(HDFS_Client& client, const std::string& source, const fs::path& root,
                                    Tree_Digest& got, const fs::path& rel = fs::path())
{
  std::list<Directory_Entry_T<char> > entries;
  if (!client.get_dir(source.c_str(), entries))
    return ::testing::AssertionFailure() << "get_dir " << source;
  fs::create_directories(root);
  std::vector<char> buf(CHUNK);
  for (const auto& e : entries) {
    std::string const hdfs = source + "/" + e.name;
    if (S_ISDIR(e.stat.st_mode)) {
      auto r = download(client, hdfs, root / e.name, got, rel / e.name);
      if (!r)
        return r;
      continue;
    }
    if (!client.open(hdfs.c_str(), HDFS_Client::MODE_READ, 0))
      return ::testing::AssertionFailure() << "open " << hdfs;
    std::ofstream out(root / e.name, std::ios::binary);
    Digester digest;
    for (;;) {
      ssize_t const n = client.read(buf.data(), buf.size());
      if (n < 0)
        return ::testing::AssertionFailure() << "read " << hdfs << ": " << n;
      if (n == 0)
        break;
      out.write(buf.data(), n);
      digest.update(buf.data(), static_cast<std::size_t>(n));
    }
    got[(rel / e.name).string()] = digest.result();
    if (!client.close(false))
      return ::testing::AssertionFailure() << "close " << hdfs;
  }
  return ::testing::AssertionSuccess();
}

class Tree_Copy_Test : public Fake_Hdfs_HA_Client_Test {
protected:
  fakehdfs::Fault fault(const std::string& op, std::int64_t after_bytes, const std::string& to)
  {
    fakehdfs::Fault f;
    f.op = op;
    f.after_bytes = after_bytes;
    f.flip_to = to;
    return f;
  }
};

TEST_F(Tree_Copy_Test, TreeSurvivesNameNodeSwitchesBothWays)
{
  auto const started = std::chrono::steady_clock::now();
  auto lap = [last = started]() mutable {
    auto const now = std::chrono::steady_clock::now();
    double const s = std::chrono::duration<double>(now - last).count();
    last = now;
    return s;
  };
  test_support::Temp_Dir work;
  fs::path const source = work / "source";
  fs::path const restored = work / "restored";
  Tree_Digest const expected = make_tree(source);
  std::uint64_t const total = total_size(expected);
  ASSERT_GE(total, 180u << 20);
  double const make_s = lap();

  HDFS_Resumption_Client client;
  ASSERT_TRUE(client.set_write_log_capacity(WRITE_LOG_BOUND));
  ASSERT_TRUE(connect(client, "nn1", options(600)));

  // Writing: first a break whose failing write keeps the bytes it carried
  // so far (they are acknowledged at once), moving the active NameNode to
  // nn2; then, with acknowledgements only every 3 MiB + 17 bytes, a break
  // that loses the unacknowledged tail, moving it to nn3.
  std::string const keeps_part = cluster_->add_fault(fault("write", 50000000, "nn2"));
  std::string const loses_tail = cluster_->add_fault(fault("write", 60000017, "nn3"));
  bool acks_delayed = false;
  auto between = [&] {
    if (!acks_delayed && !cluster_->fault_pending(keeps_part)) {
      cluster_->set_rpc_option("ack_bytes", (3 << 20) + 17);
      acks_delayed = true;
    }
  };
  ASSERT_TRUE(upload(client, source, "/tree", between));
  double const upload_s = lap();
  EXPECT_FALSE(cluster_->fault_pending(loses_tail));
  cluster_->set_rpc_option("ack_bytes", 0);

  // Reading: the active NameNode moves back to nn1, then to nn2.
  cluster_->add_fault(fault("read", 70000000, "nn1"));
  cluster_->add_fault(fault("read", 45000000, "nn2"));
  Tree_Digest actual;
  ASSERT_TRUE(download(client, "/tree", restored, actual));
  client.disconnect(true);
  double const download_s = lap();

  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [name, digest] : expected) {
    auto it = actual.find(name);
    ASSERT_NE(it, actual.end()) << name;
    EXPECT_TRUE(it->second == digest) << name;
    EXPECT_EQ(fs::file_size(restored / name), digest.size) << name;
    fakehdfs::Entry_Status st;
    ASSERT_TRUE(cluster_->status("/tree/" + name, st)) << name;
    EXPECT_LE(static_cast<std::uint64_t>(st.length), digest.size) << name;
  }
  EXPECT_TRUE(fs::is_directory(restored / "empty dir"));
  for (const char* nn : {"nn1", "nn2", "nn3"})
    EXPECT_GE(counter(std::string("connect.") + nn), 1) << nn;
  EXPECT_EQ(counter("faults.fired"), 4);

  // What the broken pipeline lost was written again, exactly; the failing
  // write of the first break kept part of its bytes (they were not sent
  // twice, so fewer bytes were written than the tree holds plus replays).
  std::int64_t const lost = counter("bytes.lost");
  std::int64_t const replayed = counter("bytes.replayed");
  EXPECT_GT(lost, 0);
  EXPECT_EQ(replayed, lost);
  std::int64_t const kept_by_failed_writes = static_cast<std::int64_t>(total) - (counter("bytes.written") - replayed);
  EXPECT_GT(kept_by_failed_writes, 0);

  // The write log never held more than its bound, whatever the file size.
  EXPECT_LE(client.write_log().peak(), WRITE_LOG_BOUND);
  EXPECT_LE(client.write_log().allocated(), WRITE_LOG_BOUND);
  EXPECT_GT(client.bound_flushes(), 0u);

  double const check_s = lap();
  std::printf("tree copy: %.1f MB in %zu files; lost %lld, replayed %lld, kept %lld bytes; "
              "make %.1f s, upload %.1f s, download %.1f s, checks %.1f s\n",
              static_cast<double>(total) / 1e6, expected.size(), static_cast<long long>(lost),
              static_cast<long long>(replayed), static_cast<long long>(kept_by_failed_writes), make_s,
              upload_s, download_s, check_s);
}

}  // namespace
