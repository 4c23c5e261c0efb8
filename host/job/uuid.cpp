/*
 * Converts uuid text to 16 bytes and makes random version 4 uuids. Parsing walks the 36
 * characters, requires dashes at offsets 8, 13, 18 and 23, and reads the other positions as pairs
 * of hex digits.
 */
#include "host/job/uuid.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "host/util/hex_digit.h"

namespace {

bool is_dash_position(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

bool uuid_string_to_binary(const std::string& text, unsigned char out[16])
{
  std::memset(out, 0, 16);
  if (text.size() != 36)
    return false;
  unsigned char bytes[16];
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_dash_position(i)) {
      if (text[i] != '-')
        return false;
      continue;
    }
    int const hi = hex_digit_value(text[i]);
    // Pairs never cross a dash because every group has an even number of digits, so the 32 digits
    // give exactly 16 bytes.
    int const lo = i + 1 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    if (hi < 0 || lo < 0)
      return false;
    bytes[n++] = static_cast<unsigned char>(hi << 4 | lo);
    ++i;
  }
  // out is written only after the whole text checks out, so any failure leaves it zeroed.
  std::memcpy(out, bytes, 16);
  return true;
}

std::string new_uuid_string()
{
  // One engine per thread, seeded once, so threads share no generator state.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  unsigned char b[16];
  for (std::size_t i = 0; i < 16; i += 8) {
    std::uint64_t const r = engine();
    std::memcpy(b + i, &r, 8);
  }
  // Sets the version nibble to 4 and the top two bits of byte 8 to binary 10, the uuid variant
  // bits.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}
