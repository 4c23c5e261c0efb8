/*
 * Reads a backup set back in-process by running MTF_Restore into a local directory, then maps each
 * regular file found there to its contents. Helpers compare such maps, read and overwrite a set's
 * data file, make damaged copies of it, and produce deterministic test bytes.
 */
#include "tests/hadoop/servant/set_contents.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mtf_backup/mtf_restore.h"
#include "testing/localfs/local_restore_callback.h"
#include "testing/localfs/tree_tools.h"

namespace servant_test {

namespace {

std::string read_local(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::map<std::string, std::string> read_set(const Set_Place& place, std::uint32_t seq, std::size_t channels,
                                            const std::string& dst)
{
  // `dst` must not exist yet; an existing directory fails the test here.
  EXPECT_EQ(::mkdir(dst.c_str(), 0755), 0) << dst;
  MTF_Restore r(MTF::Event_Handler_var(new MTF::Event_Handler), MTF::Log_Callback_var());
  r.pool_uuid(place.pool_uuid, false);
  r.backup_uri_prefix(place.uri_prefix);
  r.backup_minor_resource_id(place.minor_resource_id);
  r.target_location(dst);
  r.seq(seq);
  // The restore runs with a single concurrent worker.
  r.channel_num(channels);  // as many as the set was written with
  r.concurrent(1);
  // The local callback factory writes the restored entries into the local file system under `dst`.
  r.callback_factory(MTF::IRestore_Callback_Factory_var(new localfs::Local_Restore_Callback_Factory));
  EXPECT_TRUE(r.restore(""));
  std::map<std::string, std::string> out;
  // Only entries whose description starts with "F " count as regular files; directories and other
  // entries are left out.
  for (const auto& kv : localfs::describe_tree(dst, false))
    if (kv.second.rfind("F ", 0) == 0)
      out[kv.first] = read_local(dst + "/" + kv.first);
  return out;
}

void expect_files(const std::map<std::string, std::string>& expected, const std::map<std::string, std::string>& files)
{
  // Extra files that `expected` lacks show up only as a size mismatch.
  EXPECT_EQ(files.size(), expected.size());
  for (const auto& kv : expected) {
    auto it = files.find(kv.first);
    if (it == files.end())
      ADD_FAILURE() << "missing " << kv.first;
    else
      EXPECT_TRUE(it->second == kv.second) << kv.first << " differs";
  }
}

std::string read_bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_bytes(const std::string& path, const std::string& bytes)
{
  // The file is truncated first, so a shorter `bytes` leaves no old tail behind.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// `at` must be less than intact.size(), since the bit-flipped copy reads intact[at].
std::vector<Damaged_Copy> damaged_copies(const std::string& intact, std::size_t at)
{
  return {
      {"truncated inside the file's data", intact.substr(0, at)},
      {"one bit flipped inside the file's data",
       intact.substr(0, at) + static_cast<char>(intact[at] ^ 0x10) + intact.substr(at + 1)},
  };
}

std::string pattern(std::size_t size, unsigned seed)
{
  std::string out(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

}  // namespace servant_test
