/*
 * Encodes bytes three at a time into four alphabet characters, and decodes each group of four
 * characters back into three bytes. A final group of one or two bytes is written with '=' padding.
 * The decoder accepts only non-empty text whose length is a multiple of four, and it writes `out`
 * only when the whole text decodes.
 */
#include "host/http/base64.h"

#include <cstdint>
#include <utility>

// Written here rather than taken from OpenSSL, so that programs which never
// decrypt anything do not load libcrypto for the sake of base64.

namespace {

const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character; -1 for any other character.
int base64_digit_value(char c)
{
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

}  // namespace

std::string base64_encode(const std::string& data)
{
  std::string out;
  out.reserve(4 * ((data.size() + 2) / 3));
  std::size_t i = 0;
  // Each byte is cast to unsigned char before shifting, so bytes above 0x7F do not sign-extend
  // into the 24-bit group.
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t const v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                            static_cast<unsigned char>(data[i + 2]);
    for (int shift : {18, 12, 6, 0})
      out += BASE64_ALPHABET[(v >> shift) & 63];
  }
  // Example: one leftover byte 0x4D gives v=0x4D0000, so 0x4D0000>>18=19 gives 'T' and
  // (0x4D0000>>12)&63=16 gives 'Q', and the result is "TQ==".
  std::size_t const rest = data.size() - i;
  if (rest != 0) {
    std::uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2)
      v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += BASE64_ALPHABET[(v >> 18) & 63];
    out += BASE64_ALPHABET[(v >> 12) & 63];
    out += rest == 2 ? BASE64_ALPHABET[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool base64_decode(const std::string& text, std::string& out)
{
  if (text.empty() || text.size() % 4 != 0)
    return false;
  // Padding: at most two '=', only at the very end.
  std::size_t padding = 0;
  // Counts at most two trailing '='. Any '=' before them is then rejected by base64_digit_value as
  // a non-alphabet character.
  while (padding < 2 && text[text.size() - 1 - padding] == '=')
    ++padding;
  std::size_t const digits = text.size() - padding;
  std::string decoded;
  decoded.reserve(3 * (text.size() / 4));
  std::uint32_t acc = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    int const v = base64_digit_value(text[i]);
    if (v < 0)
      return false;
    acc = acc << 6 | static_cast<std::uint32_t>(v);
    if (i % 4 == 3) {
      decoded += static_cast<char>(acc >> 16);
      decoded += static_cast<char>(acc >> 8 & 0xff);
      decoded += static_cast<char>(acc & 0xff);
      acc = 0;
    }
  }
  // Leftover digits hold 12 or 18 bits. Example: "TQ==" leaves acc=19<<6|16=0x4D0, and acc>>4
  // gives 0x4D. The low bits below the last whole byte are dropped.
  if (padding == 2) {
    decoded += static_cast<char>(acc >> 4);
  } else if (padding == 1) {
    decoded += static_cast<char>(acc >> 10);
    decoded += static_cast<char>(acc >> 2 & 0xff);
  }
  out = std::move(decoded);
  return true;
}
