#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "lumo/byte_order.h"

namespace {

// Bytes 0x11, 0x22, ... 0x88: the little-endian image of 0x8877665544332211.
constexpr unsigned char kPattern[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// A buffer aligned for any integer, so that `base + shift` has exactly the
// misalignment `shift`.
struct Aligned_Buffer {
  alignas(16) unsigned char bytes[160];
};

template <typename T>
void expect_every_shift(T expected)
{
  for (std::size_t shift = 0; shift < 8; ++shift) {
    Aligned_Buffer buf{};
    for (std::size_t i = 0; i < sizeof(T); ++i)
      buf.bytes[shift + i] = kPattern[i];
    EXPECT_EQ(lumo::load_le<T>(buf.bytes + shift), expected) << "shift " << shift;

    Aligned_Buffer out;
    for (auto& b : out.bytes)
      b = 0xEE;
    lumo::store_le<T>(out.bytes + shift, expected);
    for (std::size_t i = 0; i < sizeof out.bytes; ++i) {
      bool inside = i >= shift && i < shift + sizeof(T);
      EXPECT_EQ(out.bytes[i], inside ? kPattern[i - shift] : 0xEE)
          << "byte " << i << " shift " << shift;
    }
  }
}

}  // namespace

TEST(ByteOrder, UnsignedWidthsAtEveryMisalignment)
{
  expect_every_shift<std::uint8_t>(0x11);
  expect_every_shift<std::uint16_t>(0x2211);
  expect_every_shift<std::uint32_t>(0x44332211u);
  expect_every_shift<std::uint64_t>(0x8877665544332211ull);
}

TEST(ByteOrder, SignedValuesRoundTrip)
{
  unsigned char b[9] = {};
  lumo::store_le<std::int32_t>(b + 1, -2);
  EXPECT_EQ(b[1], 0xFE);
  EXPECT_EQ(b[4], 0xFF);
  EXPECT_EQ(lumo::load_le<std::int32_t>(b + 1), -2);

  const std::int64_t values[] = {std::numeric_limits<std::int64_t>::min(), -1, 0,
                                 std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t v : values) {
    lumo::store_le(b + 1, v);
    EXPECT_EQ(lumo::load_le<std::int64_t>(b + 1), v);
  }
  lumo::store_le<std::int16_t>(b + 3, std::numeric_limits<std::int16_t>::min());
  EXPECT_EQ(b[3], 0x00);
  EXPECT_EQ(b[4], 0x80);
}

// A 96-byte packed record laid out like the catalog summary: 2-byte length,
// 4-byte version, then 64-bit counters from offset 6, so none of them lies on
// an 8-byte boundary; a 2-byte check ends it. Placed at odd addresses it must
// still read back exactly what its bytes say.
TEST(ByteOrder, PackedRecordAtOddAddress)
{
  using Length = lumo::Le_Field<std::uint16_t, 0>;
  using Version = lumo::Le_Field<std::uint32_t, 2>;
  using Total_Size = lumo::Le_Field<std::uint64_t, 6>;
  using Inc_Size = lumo::Le_Field<std::uint64_t, 14>;
  using Check = lumo::Le_Field<std::uint16_t, 94>;
  static_assert(Total_Size::end == Inc_Size::offset, "adjacent fields");
  static_assert(Check::end == 96, "record size");

  // The record's bytes as they come off the disk, written out by hand.
  std::vector<unsigned char> image(96, 0);
  image[0] = 96;                                   // length
  image[2] = 0x03; image[3] = 0x02; image[4] = 0x01;  // version 0x010203
  const unsigned char total[8] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  const unsigned char inc[8] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80};
  for (int i = 0; i < 8; ++i) {
    image[6 + i] = total[i];
    image[14 + i] = inc[i];
  }
  image[94] = 0x34; image[95] = 0x12;               // check

  for (std::size_t shift : {1u, 3u, 5u, 7u}) {
    Aligned_Buffer buf{};
    unsigned char* record = buf.bytes + shift;
    for (std::size_t i = 0; i < image.size(); ++i)
      record[i] = image[i];

    EXPECT_EQ(Length::get(record), 96u);
    EXPECT_EQ(Version::get(record), 0x010203u);
    EXPECT_EQ(Total_Size::get(record), 0x0123456789ABCDEFull) << "shift " << shift;
    EXPECT_EQ(Inc_Size::get(record), 0x8000000100000000ull) << "shift " << shift;
    EXPECT_EQ(Check::get(record), 0x1234u);

    // Writing a field changes its own bytes and nothing around it.
    Inc_Size::set(record, 42);
    EXPECT_EQ(Inc_Size::get(record), 42u);
    EXPECT_EQ(Total_Size::get(record), 0x0123456789ABCDEFull);
    EXPECT_EQ(record[14], 42);
    for (std::size_t i = 15; i < 22; ++i)
      EXPECT_EQ(record[i], 0) << "byte " << i;
    EXPECT_EQ(record[22], 0);
    EXPECT_EQ(buf.bytes[shift - 1], 0);
    EXPECT_EQ(record[96], 0);
  }
}
