// The buffered set-file reader: whatever mix of small reads (through its
// buffer), large reads (straight into the caller's memory) and seeks, every
// byte read is the file's byte at that offset. The writer: whatever mix of
// small and large writes, truncations and overwrites, with writeback
// started as it goes, the synced file holds exactly what was written.

#include <fcntl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/mtf/format/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// Byte i of the file.
char byte_at(std::uint64_t i)
{
  return static_cast<char>((i * 7 + i / 251) & 0xFF);
}

struct Step {
  enum Kind { READ, SEEK } kind;
  std::uint64_t n;  // bytes to read, or the offset to seek to
};

TEST(Set_File_IO, ReadsAndSeeksAlwaysSeeTheFileBytes)
{
  const std::size_t buffer = 16;
  const std::uint64_t size = 4096;
  test_support::Temp_Dir tmp;
  std::string path = tmp / "f";
  {
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t i = 0; i < size; ++i)
      out.put(byte_at(i));
  }
  const std::vector<std::vector<Step> > cases = {
      // Back into what a large read just passed over.
      {{Step::READ, 4}, {Step::READ, 12}, {Step::READ, 32}, {Step::SEEK, 40}, {Step::READ, 4}},
      // Back within the buffered window, and forward past it.
      {{Step::READ, 10}, {Step::SEEK, 2}, {Step::READ, 20}, {Step::SEEK, 1000}, {Step::READ, 100}},
      // A large read straight after a seek, then back to its middle.
      {{Step::SEEK, 300}, {Step::READ, 64}, {Step::SEEK, 350}, {Step::READ, 8}, {Step::READ, 40}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    MTF::format::In_File in(buffer);
    in.attach(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(in.is_open());
    for (const Step& s : cases[c]) {
      if (s.kind == Step::SEEK) {
        ASSERT_TRUE(in.seek(s.n)) << "case " << c;
        continue;
      }
      std::uint64_t at = in.offset();
      std::string got(s.n, '\0');
      ASSERT_TRUE(in.read(&got[0], s.n)) << "case " << c;
      std::string want;
      for (std::uint64_t i = at; i < at + s.n; ++i)
        want.push_back(byte_at(i));
      EXPECT_EQ(got, want) << "case " << c << ", " << s.n << " bytes at " << at;
    }
  }
}

TEST(Set_File_IO, WritesTruncationsAndOverwritesLeaveTheWrittenBytes)
{
  test_support::Temp_Dir tmp;
  std::string const path = tmp / "out";
  std::string model;
  std::uint64_t next = 0;
  MTF::format::Out_File out(16);
  out.attach(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  // Every few bytes start their writeback: the ranges must follow the
  // writes through the buffer, the large writes and the truncations.
  out.write_behind(24);
  auto write = [&](std::size_t n) {
    std::string piece;
    for (std::size_t i = 0; i < n; ++i)
      piece.push_back(byte_at(next++));
    ASSERT_TRUE(out.write(piece.data(), piece.size()));
    model += piece;
  };
  write(5);
  EXPECT_EQ(out.writeback_started(), 0u);  // nothing has reached the file
  write(40);  // past the buffer: straight to the file with what it held
  EXPECT_EQ(out.writeback_started(), 45u);
  write(11);
  write(9);  // the buffer's 11 bytes go: 56 reached, fewer than 24 new
  EXPECT_EQ(out.writeback_started(), 45u);
  ASSERT_TRUE(out.truncate_to(30));
  model.resize(30);
  EXPECT_EQ(out.writeback_started(), 30u);
  write(70);
  EXPECT_EQ(out.writeback_started(), 100u);
  write(3);
  ASSERT_TRUE(out.write_at(2, "XYZ", 3));
  model.replace(2, 3, "XYZ");
  write(17);  // 120 reached, fewer than 24 new
  EXPECT_EQ(out.writeback_started(), 100u);
  EXPECT_EQ(out.offset(), model.size());
  ASSERT_TRUE(out.sync());
  out.close();
  std::ifstream in(path, std::ios::binary);
  std::string const got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, model);
}

}  // namespace
