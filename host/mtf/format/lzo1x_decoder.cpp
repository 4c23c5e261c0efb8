#include "host/mtf/format/lzo1x_decoder.h"

#include <cstdint>
#include <cstring>

namespace MTF {
namespace format {

namespace {

// An M1 match right after a literal run reaches beyond the M2 window; an
// M4 match starts beyond the M3 window.
constexpr std::uint64_t M2_MAX_OFFSET = 0x0800;
constexpr std::uint64_t M4_BASE = 0x4000;

// Short copies go a word at a time where the buffers have a word of room
// beyond them: the last word may write past the copy's end, into bytes
// that later copies (or nothing) will read.
constexpr std::size_t WORD = 8;

// Whether `left` bytes hold `n` and a word more.
bool room(std::size_t left, std::uint64_t n)
{
  return left >= WORD && n <= left - WORD;
}

// Copies `n` bytes in words; `src` ends a word or more before `dst` when
// the two are in one buffer, so every word read is already written.
void copy_words(unsigned char* dst, const unsigned char* src, std::uint64_t n)
{
  for (std::uint64_t i = 0; i < n; i += WORD)
    std::memcpy(dst + i, src + i, WORD);
}

// The instruction stream of lzo1x_d.ch, one state per place an
// instruction can stand. Lengths and distances are 64-bit, so no run of
// length bytes can wrap them; every bound is checked before it is used.
class Decoder {
public:
  Decoder(const unsigned char* in, std::size_t in_len, unsigned char* out, std::size_t out_cap)
    : in_(in), in_len_(in_len), ip_(0), out_(out), out_cap_(out_cap), op_(0)
  {
  }

  bool run(std::size_t& out_len);

private:
  enum Step {
    RUN_START,    // a literal run or a match
    AFTER_RUN,    // after a literal run: a match, short ones reaching further
    MATCH,        // a match whose first byte is read
    AFTER_MATCH,  // up to 3 literals the match named, then a match
  };

  bool first(std::uint64_t& t, Step& step);
  bool match(std::uint64_t t, bool& end);
  bool byte(std::uint64_t& b);
  bool le16(std::uint64_t& v);
  // A length whose 4 or 5 bits were 0: each zero byte adds 255, the first
  // other byte ends it, `base` plus that byte.
  bool long_length(std::uint64_t base, std::uint64_t& t);
  bool literals(std::uint64_t n);
  bool copy_match(std::uint64_t distance, std::uint64_t length);

  const unsigned char* in_;
  std::size_t in_len_;
  std::size_t ip_;
  unsigned char* out_;
  std::size_t out_cap_;
  std::size_t op_;
};

bool Decoder::byte(std::uint64_t& b)
{
  if (ip_ >= in_len_)
    return false;
  b = in_[ip_++];
  return true;
}

bool Decoder::le16(std::uint64_t& v)
{
  if (in_len_ - ip_ < 2)
    return false;
  v = in_[ip_] | static_cast<std::uint64_t>(in_[ip_ + 1]) << 8;
  ip_ += 2;
  return true;
}

bool Decoder::long_length(std::uint64_t base, std::uint64_t& t)
{
  std::uint64_t zeros = 0;
  std::uint64_t b = 0;
  for (;;) {
    if (!byte(b))
      return false;
    if (b != 0)
      break;
    zeros += 255;
  }
  t = zeros + base + b;
  return true;
}

bool Decoder::literals(std::uint64_t n)
{
  if (n > in_len_ - ip_ || n > out_cap_ - op_)
    return false;
  if (room(in_len_ - ip_, n) && room(out_cap_ - op_, n))
    copy_words(out_ + op_, in_ + ip_, n);
  else
    std::memcpy(out_ + op_, in_ + ip_, n);
  ip_ += n;
  op_ += n;
  return true;
}

bool Decoder::copy_match(std::uint64_t distance, std::uint64_t length)
{
  if (distance > op_ || length > out_cap_ - op_)
    return false;
  unsigned char* dst = out_ + op_;
  const unsigned char* const src = dst - distance;
  bool const slack = room(out_cap_ - op_, length);
  op_ += length;
  if (distance >= WORD && slack) {
    copy_words(dst, src, length);
    return true;
  }
  if (distance >= length) {
    std::memcpy(dst, src, length);
    return true;
  }
  if (length <= 16) {
    for (std::size_t i = 0; i < length; ++i)
      dst[i] = src[i];
    return true;
  }
  // The match repeats the `distance` bytes before it: what is already
  // copied is that pattern too, so each copy can take twice as much.
  while (length > 0) {
    std::size_t const n = static_cast<std::size_t>(dst - src) < length
                              ? static_cast<std::size_t>(dst - src)
                              : static_cast<std::size_t>(length);
    std::memcpy(dst, src, n);
    dst += n;
    length -= n;
  }
  return true;
}

// The stream's first byte may stand for a literal run on its own.
bool Decoder::first(std::uint64_t& t, Step& step)
{
  if (in_len_ == 0)
    return false;
  step = RUN_START;
  if (in_[0] <= 17)
    return true;
  ++ip_;
  t = in_[0] - 17u;
  if (t >= 4) {
    step = AFTER_RUN;
    return literals(t);
  }
  step = MATCH;
  return literals(t) && byte(t);
}

// M2 (t >= 64), M3 (t >= 32), M4 (t >= 16, distance 0 is the end marker)
// or M1 (t < 16) match.
bool Decoder::match(std::uint64_t t, bool& end)
{
  std::uint64_t b = 0;
  if (t >= 64)
    return byte(b) && copy_match(1 + ((t >> 2) & 7) + (b << 3), (t >> 5) + 1);
  if (t >= 32) {
    t &= 31;
    if ((t == 0 && !long_length(31, t)) || !le16(b))
      return false;
    return copy_match(1 + (b >> 2), t + 2);
  }
  if (t >= 16) {
    std::uint64_t const far = (t & 8) << 11;
    t &= 7;
    if ((t == 0 && !long_length(7, t)) || !le16(b))
      return false;
    if (far + (b >> 2) == 0) {
      end = true;
      return true;
    }
    return copy_match(far + (b >> 2) + M4_BASE, t + 2);
  }
  return byte(b) && copy_match(1 + (t >> 2) + (b << 2), 2);
}

bool Decoder::run(std::size_t& out_len)
{
  std::uint64_t t = 0;
  std::uint64_t b = 0;
  Step step = RUN_START;
  if (!first(t, step))
    return false;
  for (;;) {
    switch (step) {
    case RUN_START:
      if (!byte(t))
        return false;
      if (t >= 16) {
        step = MATCH;
        break;
      }
      if ((t == 0 && !long_length(15, t)) || !literals(t + 3))
        return false;
      step = AFTER_RUN;
      break;
    case AFTER_RUN:
      if (!byte(t))
        return false;
      if (t >= 16) {
        step = MATCH;
        break;
      }
      if (!byte(b) || !copy_match(1 + M2_MAX_OFFSET + (t >> 2) + (b << 2), 3))
        return false;
      step = AFTER_MATCH;
      break;
    case MATCH: {
      bool end = false;
      if (!match(t, end))
        return false;
      if (end) {
        out_len = op_;
        return ip_ == in_len_;
      }
      step = AFTER_MATCH;
      break;
    }
    case AFTER_MATCH:
      // Every match takes 2 bytes or more; the low bits of its last but one
      // count the literals that follow it.
      t = in_[ip_ - 2] & 3u;
      if (t == 0) {
        step = RUN_START;
        break;
      }
      if (!literals(t) || !byte(t))
        return false;
      step = MATCH;
      break;
    }
  }
}

}  // namespace

bool lzo1x_decode(const unsigned char* in, std::size_t in_len, unsigned char* out,
                  std::size_t out_cap, std::size_t& out_len)
{
  return Decoder(in, in_len, out, out_cap).run(out_len);
}

}  // namespace format
}  // namespace MTF
