// Backup sets written and read back over the local file system: every
// compression, one and several channels, sizes around the buffer size, odd
// names, links, modes and times.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <set>

#include "host/mtf/mtf_name.h"
#include "testing/localfs/tree_tools.h"
#include "tests/host/mtf/set_test_env.h"

namespace {

using set_test::Backup_Options;
using set_test::Restore_Options;
using set_test::Set_Test_Env;

std::set<std::string> files_in(const std::string& dir)
{
  std::set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (d != nullptr) {
    struct dirent* e = ::readdir(d);
    if (e == nullptr)
      break;
    std::string n = e->d_name;
    if (n != "." && n != "..")
      names.insert(n);
  }
  if (d != nullptr)
    ::closedir(d);
  return names;
}

// Sizes around the 4096-byte buffer, empty and one-byte files, a few MB,
// names with spaces and non-ASCII characters, empty and nested directories,
// a symbolic link, unusual permissions, old times.
void make_tree(const std::string& root)
{
  struct Item {
    const char* path;
    std::uint64_t size;
  };
  const Item items[] = {
    {"empty", 0},        {"one", 1},          {"b-1", 4095},
    {"b0", 4096},        {"b+1", 4097},       {"two buffers", 8192},
    {"big.bin", (3u << 20) + 17},             {"name with spaces.txt", 100},
    {"na\xc3\xafve-\xc3\xbcnic\xc3\xb6" "de-\xe6\x96\x87\xe4\xbb\xb6.dat", 5000},
    {"d1/d2/d3/deep file", 12345},            {"d1/sibling", 7},
  };
  ASSERT_EQ(::mkdir((root + "/d1").c_str(), 0750), 0);
  ASSERT_EQ(::mkdir((root + "/d1/d2").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/d1/d2/d3").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root + "/emptydir").c_str(), 0711), 0);
  std::uint32_t seed = 1;
  for (const Item& it : items)
    ASSERT_TRUE(localfs::write_file(root + "/" + it.path, it.size, seed++)) << it.path;
  ASSERT_EQ(::chmod((root + "/one").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("one", (root + "/link").c_str()), 0);
  // Times set last, directories after what is inside them.
  for (const char* p : {"one", "big.bin", "d1/d2/d3/deep file", "d1/d2/d3", "d1/d2", "d1", "emptydir"}) {
    struct timespec ts[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/" + p).c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << p;
  }
}

struct Round_Trip_Case {
  const char* name;
  std::uint16_t compression;
  std::size_t channels;
  std::size_t concurrent;
  bool lists_with_status = false;
};

class Set_Round_Trip : public ::testing::TestWithParam<Round_Trip_Case> {};

TEST_P(Set_Round_Trip, RestoresTheTreeExactly)
{
  const Round_Trip_Case& c = GetParam();
  Set_Test_Env env;
  make_tree(env.src);
  std::uint64_t bytes = localfs::tree_bytes(env.src);

  localfs::Backup_Faults listing;
  listing.lists_with_status = c.lists_with_status;
  auto* bf = new localfs::Local_Backup_Callback_Factory(listing);
  auto backup_stats = bf->stats();
  auto* bh = new set_test::Recording_Handler;
  MTF::Event_Handler_var handler(bh);
  Backup_Options bo;
  bo.channels = c.channels;
  bo.compression = c.compression;
  set_test::Backup_Result b = env.backup({env.src}, bf, handler, bo);
  ASSERT_TRUE(b.ok);

  // One callback per channel, each made on its own thread; every reader
  // opened was closed.
  EXPECT_EQ(backup_stats->makes.load(), static_cast<int>(c.channels));
  EXPECT_EQ(backup_stats->make_threads(), c.channels);
  EXPECT_EQ(backup_stats->opens.load(), backup_stats->closes.load());
  EXPECT_EQ(bh->last_percent.load(), 100);
  // A listing with status spares an lstat per entry: only the source is stated.
  if (c.lists_with_status)
    EXPECT_EQ(backup_stats->backup_lstats.load(), 1);
  else
    EXPECT_GT(backup_stats->backup_lstats.load(), 1);

  // The reply metadata the job side reads.
  const json_spirit::Object& meta = b.metadata.get_obj();
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(meta, "seq"), 1);
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(meta, "channels"), static_cast<std::int64_t>(c.channels));
  EXPECT_EQ(json_spirit::object_get_str_or_throw(meta, "hash_algorithm"), "xxh3-64");
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(meta, "source_size"), static_cast<std::int64_t>(bytes));
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(meta, "backup_set_size"), static_cast<std::int64_t>(bytes));
  EXPECT_EQ(b.size, bytes);
  EXPECT_EQ(b.set_size, bytes);

  // Exactly the channel files the job side names, nothing else.
  std::set<std::string> expected;
  std::uint32_t n = static_cast<std::uint32_t>(c.channels);
  std::uint64_t on_disk = 0;
  for (std::uint32_t i = MTF::first_channel_index(n); i <= MTF::last_channel_index(n); ++i) {
    std::string data, cat;
    MTF::mtf_name(set_test::BASE, 1, i, data);
    MTF::cat_name(set_test::BASE, 1, i, cat);
    expected.insert(data);
    expected.insert(cat);
    struct stat st;
    ASSERT_EQ(::stat((env.set_dir() + "/" + data).c_str(), &st), 0);
    on_disk += static_cast<std::uint64_t>(st.st_size);
    ASSERT_EQ(::stat((env.set_dir() + "/" + cat).c_str(), &st), 0);
    on_disk += static_cast<std::uint64_t>(st.st_size);
  }
  EXPECT_EQ(files_in(env.set_dir()), expected);
  EXPECT_EQ(b.storage_size, on_disk);
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(meta, "backup_set_storage_size"),
            static_cast<std::int64_t>(on_disk));
  if (c.compression != MTF_COMPRESSION_NONE) {
    EXPECT_LT(on_disk, bytes);
  }

  auto* rf = new localfs::Local_Restore_Callback_Factory;
  auto restore_stats = rf->stats();
  Restore_Options ro;
  ro.channels = c.channels;
  ro.concurrent = c.concurrent;
  std::uint64_t restored = 0;
  ASSERT_TRUE(env.restore(env.dst, rf, MTF::Event_Handler_var(new set_test::Recording_Handler), ro,
                          &restored));
  auto restored_tree = localfs::describe_tree(env.dst + env.src, true);
  EXPECT_EQ(restored_tree.size(), 16u);
  EXPECT_EQ(restored_tree, localfs::describe_tree(env.src, true));
  EXPECT_EQ(restored, bytes);
  EXPECT_EQ(restore_stats->makes.load(), static_cast<int>(c.concurrent));
  EXPECT_EQ(restore_stats->opens.load(), restore_stats->closes.load());
  EXPECT_TRUE(restore_stats->unlinked().empty());

  // Once more over that copy: every file now replaces one that stands there
  // (checked whole before it goes), and comes out the same.
  ASSERT_TRUE(env.restore(env.dst, ro));
  EXPECT_EQ(localfs::describe_tree(env.dst + env.src, true), localfs::describe_tree(env.src, true));
}

INSTANTIATE_TEST_SUITE_P(
    Compressions_And_Channels, Set_Round_Trip,
    ::testing::Values(Round_Trip_Case{"none_1", MTF_COMPRESSION_NONE, 1, 1},
                      Round_Trip_Case{"lzop_1", MTF_COMPRESSION_LZOP, 1, 1},
                      Round_Trip_Case{"zstd_1", MTF_COMPRESSION_ZSTD, 1, 1},
                      Round_Trip_Case{"auto_1", MTF_COMPRESSION_AUTO, 1, 1},
                      Round_Trip_Case{"none_4", MTF_COMPRESSION_NONE, 4, 2},
                      Round_Trip_Case{"lzop_4", MTF_COMPRESSION_LZOP, 4, 4},
                      Round_Trip_Case{"zstd_4", MTF_COMPRESSION_ZSTD, 4, 3},
                      Round_Trip_Case{"none_1_listed", MTF_COMPRESSION_NONE, 1, 1, true},
                      Round_Trip_Case{"none_4_listed", MTF_COMPRESSION_NONE, 4, 2, true}),
    [](const ::testing::TestParamInfo<Round_Trip_Case>& info) { return std::string(info.param.name); });

// The default 1 MiB buffer, files around it, and a second set that follows
// the first in the same place.
TEST(Set_Round_Trip_Default_Buffer, LargeFilesAndANextSet)
{
  Set_Test_Env env;
  std::uint32_t mib = MTF_Backup::DEFAULT_BUFFER_SIZE;
  ASSERT_TRUE(localfs::write_file(env.src + "/a", mib - 1, 1));
  ASSERT_TRUE(localfs::write_file(env.src + "/b", mib, 2));
  ASSERT_TRUE(localfs::write_file(env.src + "/c", 2 * mib + 1, 3));
  Backup_Options bo;
  bo.buffer_size = mib;
  bo.compression = MTF_COMPRESSION_ZSTD;
  ASSERT_TRUE(env.backup({env.src}, bo).ok);
  ASSERT_TRUE(localfs::write_file(env.src + "/d", 10, 4));
  bo.last_seq = 1;
  set_test::Backup_Result second = env.backup({env.src}, bo);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(second.metadata.get_obj(), "seq"), 2);

  Restore_Options ro;
  ro.seq = 2;
  ASSERT_TRUE(env.restore(env.dst, ro));
  EXPECT_EQ(localfs::describe_tree(env.dst + env.src, false), localfs::describe_tree(env.src, false));
  // The first set is still there and still whole.
  ro.seq = 1;
  std::string first = env.tmp / "first";
  ASSERT_EQ(::mkdir(first.c_str(), 0755), 0);
  ASSERT_TRUE(env.restore(first, ro));
  EXPECT_EQ(localfs::describe_tree(first + env.src, false).count("d"), 0u);
  EXPECT_EQ(localfs::describe_tree(first + env.src, false).size(), 3u);
}

}  // namespace
