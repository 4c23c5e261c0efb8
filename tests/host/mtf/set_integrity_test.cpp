// Damaged backup sets: the reader finds the damage, names what it concerns
// and fails before it replaces anything with damaged data.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "host/mtf/mtf_name.h"
#include "testing/localfs/tree_tools.h"
#include "tests/host/mtf/set_test_env.h"
#include "tests/support/log_capture.h"

namespace {

using set_test::Backup_Options;
using set_test::Restore_Options;
using set_test::Set_Test_Env;

std::string read_all(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const std::string& path, const std::string& content)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string set_file(const Set_Test_Env& env, bool data, std::uint32_t channel = 0)
{
  std::string name;
  if (data)
    MTF::mtf_name(set_test::BASE, 1, channel, name);
  else
    MTF::cat_name(set_test::BASE, 1, channel, name);
  return env.set_dir() + "/" + name;
}

// A file whose content is easy to find in an uncompressed data file.
const std::string MARKER = "THIS-IS-THE-VICTIM-FILE-CONTENT:";

void make_victim_tree(const Set_Test_Env& env)
{
  ASSERT_TRUE(localfs::write_file(env.src + "/good", 20000, 1));
  std::string victim;
  // Numbered, so that no two of its chunks are alike.
  for (int i = 0; i < 300; ++i)
    victim += MARKER + std::to_string(i);
  write_all(env.src + "/victim", victim);
}

// The existing copy of a file stays when its backup turns out damaged.
void expect_existing_victim_kept(const Set_Test_Env& env)
{
  EXPECT_EQ(read_all(env.dst + env.src + "/victim"), "precious");
}

void place_existing_victim(const Set_Test_Env& env)
{
  std::string dir = env.dst + env.src;
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  write_all(dir + "/victim", "precious");
}

TEST(Set_Integrity, CompressedDataDamageIsFound)
{
  Set_Test_Env env;
  ASSERT_TRUE(localfs::write_file(env.src + "/only", 50000, 7));
  Backup_Options bo;
  bo.compression = MTF_COMPRESSION_ZSTD;
  ASSERT_TRUE(env.backup({env.src}, bo).ok);
  std::string data_path = set_file(env, true);
  std::string data = read_all(data_path);
  data[data.size() / 2] ^= 0x40;
  write_all(data_path, data);

  test_support::Log_Capture log;
  EXPECT_FALSE(env.restore(env.dst));
  EXPECT_TRUE(log.contains("'" + env.src + "/only'")) << log.text();
}

// Two chunks of one file swapped: each chunk is intact, the file is not;
// the whole-file checksum names it.
TEST(Set_Integrity, SwappedChunksFailTheFileChecksum)
{
  Set_Test_Env env;
  // 4096 bytes of text, then 4096 of noise: two raw chunks of equal size.
  ASSERT_TRUE(localfs::write_file(env.src + "/two", 8192, 3));
  ASSERT_TRUE(env.backup({env.src}).ok);
  std::string data_path = set_file(env, true);
  std::string data = read_all(data_path);
  const std::size_t header = 64;
  const std::size_t chunk = 24 + 4096;
  ASSERT_EQ(data.size(), header + 2 * chunk);
  std::string swapped = data.substr(0, header) + data.substr(header + chunk, chunk) +
                        data.substr(header, chunk);
  write_all(data_path, swapped);

  test_support::Log_Capture log;
  EXPECT_FALSE(env.restore(env.dst));
  EXPECT_TRUE(log.contains(LM_ERROR, "Checksum mismatch: '" + env.src + "/two' restored to '" +
                                         env.dst + env.src + "/two' differs from its backup."))
      << log.text();
}

// Damage to the victim's data: a flipped stored byte, and damage that
// leaves every chunk's stored bytes intact (a chunk header that lies about
// its raw length or method, two chunks in each other's place), which is
// only seen when the data is decoded and summed up. All of it has to be
// found before the existing copy is given up.
struct Victim_Damage_Case {
  const char* name;
  // `first` is the offset of the victim's first chunk header.
  std::function<void(std::string& data, std::size_t first)> damage;
  // What the error line says before the victim's quoted path.
  const char* log_part;
};

class Damaged_Victim : public ::testing::TestWithParam<Victim_Damage_Case> {};

TEST_P(Damaged_Victim, KeepsTheExistingCopyAndFailsTheRestore)
{
  Set_Test_Env env;
  make_victim_tree(env);
  ASSERT_TRUE(env.backup({env.src}).ok);
  std::string data_path = set_file(env, true);
  std::string data = read_all(data_path);
  std::size_t at = data.find(MARKER);
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(at, 24u);
  GetParam().damage(data, at - 24);
  write_all(data_path, data);
  place_existing_victim(env);

  {
    test_support::Log_Capture log;
    EXPECT_FALSE(env.restore(env.dst));
    EXPECT_TRUE(log.contains(LM_ERROR, GetParam().log_part + env.src + "/victim'")) << log.text();
    expect_existing_victim_kept(env);
  }
  // With no copy in the way, no damaged one is left in its place either.
  std::string victim = env.dst + env.src + "/victim";
  ASSERT_EQ(::unlink(victim.c_str()), 0);
  test_support::Log_Capture log;
  EXPECT_FALSE(env.restore(env.dst));
  EXPECT_TRUE(log.contains(LM_ERROR, GetParam().log_part + env.src + "/victim'")) << log.text();
  EXPECT_NE(::access(victim.c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Set_Integrity, Damaged_Victim,
    ::testing::Values(
        Victim_Damage_Case{"stored_byte",
                           [](std::string& data, std::size_t first) { data[first + 24 + 5] ^= 0x01; },
                           "Backup data of '"},
        // The last chunk, 2198 bytes, claims 2199: still within bounds.
        Victim_Damage_Case{"raw_length",
                           [](std::string& data, std::size_t first) {
                             data[first + 2 * (24 + 4096)] ^= 0x01;
                           },
                           "Backup data of '"},
        Victim_Damage_Case{"method",
                           [](std::string& data, std::size_t first) { data[first + 8] = 3; },
                           "Backup data of '"},
        Victim_Damage_Case{"swapped_chunks",
                           [](std::string& data, std::size_t first) {
                             const std::size_t chunk = 24 + 4096;
                             std::string a = data.substr(first, chunk);
                             data.replace(first, chunk, data.substr(first + chunk, chunk));
                             data.replace(first + chunk, chunk, a);
                           },
                           "Checksum mismatch: '"}),
    [](const ::testing::TestParamInfo<Victim_Damage_Case>& info) {
      return std::string(info.param.name);
    });

TEST(Set_Integrity, DamagedCatalogFailsBeforeAnythingIsRestored)
{
  Set_Test_Env env;
  make_victim_tree(env);
  ASSERT_TRUE(env.backup({env.src}).ok);
  std::string cat_path = set_file(env, false);
  std::string cat = read_all(cat_path);
  ASSERT_GT(cat.size(), 300u);
  cat[cat.size() - 3] ^= 0x20;
  write_all(cat_path, cat);

  test_support::Log_Capture log;
  EXPECT_FALSE(env.restore(env.dst));
  EXPECT_TRUE(log.contains(LM_ERROR, "is damaged")) << log.text();
  EXPECT_TRUE(localfs::describe_tree(env.dst, false).empty());
}

TEST(Set_Integrity, MissingChannelFileFailsBeforeAnythingIsRestored)
{
  Set_Test_Env env;
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(localfs::write_file(env.src + "/f" + std::to_string(i), 1000, i));
  Backup_Options bo;
  bo.channels = 4;
  ASSERT_TRUE(env.backup({env.src}, bo).ok);
  std::string missing = set_file(env, true, 3);
  ASSERT_EQ(::unlink(missing.c_str()), 0);

  test_support::Log_Capture log;
  Restore_Options ro;
  ro.channels = 4;
  ro.concurrent = 4;
  EXPECT_FALSE(env.restore(env.dst, ro));
  EXPECT_TRUE(log.contains(LM_ERROR, missing)) << log.text();
  EXPECT_TRUE(localfs::describe_tree(env.dst, false).empty());
}

// A set read with the wrong channel count or sequence is refused, not
// half restored.
TEST(Set_Integrity, WrongChannelCountOrSequenceIsRefused)
{
  Set_Test_Env env;
  ASSERT_TRUE(localfs::write_file(env.src + "/f", 10, 1));
  Backup_Options bo;
  bo.channels = 2;
  ASSERT_TRUE(env.backup({env.src}, bo).ok);
  Restore_Options ro;
  ro.channels = 1;
  EXPECT_FALSE(env.restore(env.dst, ro));
  ro.channels = 2;
  ro.seq = 2;
  EXPECT_FALSE(env.restore(env.dst, ro));
  EXPECT_TRUE(localfs::describe_tree(env.dst, false).empty());
}

}  // namespace
