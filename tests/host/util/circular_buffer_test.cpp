/*
 * Tests a bounded byte buffer that addresses its bytes by absolute stream offset. Writes append at
 * end(); once more than the capacity is held, the oldest bytes are dropped and start() moves
 * forward. read() hands back one contiguous piece at a given offset, so read_from loops over the
 * pieces to follow wrapped storage. The tests check offsets after several wraps, a single write
 * larger than the capacity, storage growing to the capacity without losing bytes, reset, shrinking
 * the capacity, and a capacity of zero.
 */
#include "host/util/circular_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Repeats a run of 50 consecutive characters starting at `first`, so bytes(3, 'a') is "abc" and
// byte 50 is 'a' again; a piece read from the wrong place usually differs from the expected text.
std::string bytes(std::size_t n, char first)
{
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>(first + static_cast<char>(i % 50));
  return s;
}

// Everything the buffer returns from `offset` to its end, piece by piece;
// `tail` gets the final non-positive length.
std::string read_from(const Circular_Buffer& b, std::uint64_t offset, std::int64_t& tail)
{
  std::string out;
  const char* data = nullptr;
  std::int64_t len = 0;
  // Stops on a dropped offset (false) or a non-positive length; at the end offset the length is 0,
  // and past it the length is negative.
  while (b.read(offset, data, len) && len > 0) {
    out.append(data, static_cast<std::size_t>(len));
    offset += static_cast<std::uint64_t>(len);
  }
  tail = len;
  return out;
}

TEST(Circular_Buffer, KeepsTheNewestBytesAndAddressesThemByOffset)
{
  // Capacity 100 and first offset 1000, so 250 written bytes end at 1250.
  Circular_Buffer b(100, 1000);
  std::string const all = bytes(250, 'a');
  // Uneven writes wrap the storage several times.
  for (std::size_t at = 0; at < all.size(); at += 37)
    ASSERT_TRUE(b.write(all.data() + at, std::min<std::size_t>(37, all.size() - at)));
  EXPECT_EQ(b.end(), 1250u);
  // end minus capacity: 1250 - 100 = 1150.
  EXPECT_EQ(b.start(), 1150u);
  EXPECT_EQ(b.size(), 100u);
  EXPECT_LE(b.allocated(), 100u);
  EXPECT_EQ(b.peak(), 100u);

  std::int64_t tail = 1;
  // Offset 1150 is written byte 150, because the stream began at 1000.
  EXPECT_EQ(read_from(b, 1150, tail), all.substr(150));
  EXPECT_EQ(tail, 0);
  EXPECT_EQ(read_from(b, 1200, tail), all.substr(200));

  const char* data = nullptr;
  std::int64_t len = 0;
  EXPECT_FALSE(b.read(1149, data, len));  // dropped
  ASSERT_TRUE(b.read(1260, data, len));
  EXPECT_EQ(len, -10);  // the offset lies 10 bytes past the end
}

TEST(Circular_Buffer, AWriteLongerThanTheCapacityKeepsItsTail)
{
  // 1000 bytes into 64 keeps the last 64, so start is 1000 - 64 = 936.
  Circular_Buffer b(64, 0);
  std::string const big = bytes(1000, 'A');
  ASSERT_TRUE(b.write(big.data(), big.size()));
  EXPECT_EQ(b.start(), 936u);
  EXPECT_EQ(b.end(), 1000u);
  std::int64_t tail = 1;
  EXPECT_EQ(read_from(b, 936, tail), big.substr(936));
  EXPECT_EQ(b.peak(), 64u);
  EXPECT_LE(b.allocated(), 64u);
}

TEST(Circular_Buffer, GrowingToTheCapacityKeepsEveryHeldByte)
{
  // Pieces that are no divisor of the block sizes: the block grows from its
  // least size to the capacity with bytes held, then wraps.
  std::size_t const capacity = 600 * 1000;
  // Starting at offset 0 lets b.start() index `all` directly.
  Circular_Buffer b(capacity, 0);
  std::string const all = bytes(2 * capacity, 'a');
  std::size_t const piece = 45 * 1000;
  std::size_t last_allocated = 0;
  int growths = 0;
  for (std::size_t at = 0; at < all.size(); at += piece) {
    ASSERT_TRUE(b.write(all.data() + at, std::min(piece, all.size() - at)));
    if (b.allocated() != last_allocated)
      ++growths;
    last_allocated = b.allocated();
    std::int64_t tail = 1;
    // After every write, the held bytes must equal the last size() bytes written so far.
    ASSERT_EQ(read_from(b, b.start(), tail), all.substr(b.start(), b.size())) << "after " << at;
  }
  EXPECT_GE(growths, 3);
  EXPECT_EQ(b.allocated(), capacity);
  // 1,200,000 bytes written with 600,000 kept leaves start at 600,000.
  EXPECT_EQ(b.start(), all.size() - capacity);
}

TEST(Circular_Buffer, ResetAndCapacity)
{
  Circular_Buffer b(1 << 20, 0);
  std::string const s = bytes(10, 'x');
  ASSERT_TRUE(b.write(s.data(), s.size()));
  // Memory follows use, not the capacity.
  EXPECT_LT(b.allocated(), std::size_t(1) << 20);

  // Empties the buffer and puts both start and end at 500, so 499 is gone and 500 reads as an
  // empty end.
  b.reset(500);
  EXPECT_EQ(b.size(), 0u);
  const char* data = nullptr;
  std::int64_t len = 1;
  EXPECT_FALSE(b.read(499, data, len));
  ASSERT_TRUE(b.read(500, data, len));
  EXPECT_EQ(len, 0);

  ASSERT_TRUE(b.write(s.data(), s.size()));
  // Ten bytes are held from 500 to 510; shrinking to 4 is expected to drop them all, with start
  // moving to 510 and storage freed.
  b.set_capacity(4);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.start(), 510u);
  EXPECT_EQ(b.allocated(), 0u);

  // A capacity of zero accepts writes and advances end (7 + 10 = 17) but keeps nothing, so even
  // offset 16 reads as dropped.
  Circular_Buffer none(0, 7);
  ASSERT_TRUE(none.write(s.data(), s.size()));
  EXPECT_EQ(none.end(), 17u);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_FALSE(none.read(16, data, len));
}

}  // namespace
