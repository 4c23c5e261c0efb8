// The LZO1X decoder beside liblzo2's own: every stream liblzo2's
// compressors write decodes to the input, and every damaged stream that
// liblzo2's safe decompressor accepts decodes to the same bytes; every
// other one fails without a read or write out of bounds (the asan build).

#include <lzo/lzo1x.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/mtf/format/lzo1x_decoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Inputs with the shapes that choose each instruction: runs of one byte
// (overlapping matches), short periods, text-like repeats near and far,
// noise (literal runs), and a mix of runs and noise.
struct Shape {
  const char* name;
  unsigned char (*at)(const Bytes& v, std::size_t i, std::mt19937& rng);
};

const Shape SHAPES[] = {
    {"zeros", [](const Bytes&, std::size_t, std::mt19937&) -> unsigned char { return 0; }},
    {"noise", [](const Bytes&, std::size_t, std::mt19937& rng) -> unsigned char { return rng(); }},
    {"four_letters",
     [](const Bytes&, std::size_t, std::mt19937& rng) -> unsigned char { return 'a' + rng() % 4; }},
    {"periods",
     [](const Bytes&, std::size_t i, std::mt19937&) -> unsigned char {
       return static_cast<unsigned char>(i % (1 + (i / 1000) % 13) * 7);
     }},
    {"repeats_near_and_far",
     [](const Bytes& v, std::size_t i, std::mt19937& rng) -> unsigned char {
       if (i == 0 || rng() % 50 == 0)
         return rng();
       return v[i - 1 - rng() % std::min<std::size_t>(i, 40000)];
     }},
    {"runs_and_noise",
     [](const Bytes&, std::size_t i, std::mt19937& rng) -> unsigned char {
       return (i / 300) % 2 ? 0 : static_cast<unsigned char>(rng());
     }},
};

Bytes make_input(const Shape& shape, std::size_t n, std::mt19937& rng)
{
  Bytes v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = shape.at(v, i, rng);
  return v;
}

Bytes compress(const Bytes& in, bool best)
{
  Bytes out(in.size() + in.size() / 16 + 64 + 3);
  Bytes work(LZO1X_999_MEM_COMPRESS);
  lzo_uint len = out.size();
  int rc = best ? lzo1x_999_compress(in.data(), in.size(), out.data(), &len, work.data())
                : lzo1x_1_compress(in.data(), in.size(), out.data(), &len, work.data());
  EXPECT_EQ(rc, LZO_E_OK);
  out.resize(len);
  return out;
}

bool decode(const Bytes& stream, std::size_t cap, Bytes& out)
{
  out.assign(cap, 0xAA);
  std::size_t len = 0;
  if (!MTF::format::lzo1x_decode(stream.data(), stream.size(), out.data(), cap, len))
    return false;
  out.resize(len);
  return true;
}

// One damage at a time: a flipped bit, a byte replaced, the stream cut.
Bytes damaged(const Bytes& stream, std::mt19937& rng)
{
  Bytes d = stream;
  std::size_t const at = rng() % d.size();
  switch (rng() % 3) {
  case 0:
    d[at] ^= static_cast<unsigned char>(1u << rng() % 8);
    break;
  case 1:
    d[at] = static_cast<unsigned char>(rng());
    break;
  default:
    d.resize(at);
  }
  return d;
}

class Lzo1x_Decoder : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(lzo_init(), LZO_E_OK); }
};

TEST_F(Lzo1x_Decoder, DecodesWhatBothCompressorsWrite)
{
  std::mt19937 rng(1);
  for (const Shape& shape : SHAPES) {
    // 70000 spans two of lzo1x_1's 48 KiB input blocks.
    for (std::size_t n : {1u, 2u, 3u, 4u, 17u, 18u, 255u, 4096u, 70000u}) {
      Bytes const in = make_input(shape, n, rng);
      for (bool best : {false, true}) {
        SCOPED_TRACE(std::string(shape.name) + " n=" + std::to_string(n) + (best ? " 999" : " 1"));
        Bytes out;
        ASSERT_TRUE(decode(compress(in, best), n, out));
        EXPECT_TRUE(out == in);
      }
    }
  }
}

TEST_F(Lzo1x_Decoder, AgreesWithLiblzoOnDamagedStreams)
{
  std::mt19937 rng(2);
  for (const Shape& shape : SHAPES) {
    Bytes const in = make_input(shape, 5000, rng);
    Bytes const stream = compress(in, false);
    for (int round = 0; round < 300; ++round) {
      Bytes const d = damaged(stream, rng);
      Bytes theirs(in.size());
      lzo_uint len = theirs.size();
      bool const lib_ok =
          lzo1x_decompress_safe(d.data(), d.size(), theirs.data(), &len, nullptr) == LZO_E_OK;
      Bytes ours;
      bool const ok = decode(d, in.size(), ours);
      if (lib_ok) {
        SCOPED_TRACE(std::string(shape.name) + " round " + std::to_string(round));
        theirs.resize(len);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(ours == theirs);
      }
    }
  }
}

TEST_F(Lzo1x_Decoder, RefusesStreamsThatBreakABound)
{
  Bytes const zeros(1000, 0);
  Bytes const stream = compress(zeros, false);
  Bytes trailing = stream;
  trailing.push_back(0);
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t cap;
  };
  const Case cases[] = {
      {"empty", {}, 16},
      {"no_end_marker", Bytes(stream.begin(), stream.end() - 3), zeros.size()},
      {"input_after_the_end", trailing, zeros.size()},
      {"output_too_small", stream, zeros.size() - 1},
      // A literal of 2 then an M2 match 8 bytes back: before the output.
      {"match_before_the_output", {19, 'a', 'b', 0x7C, 0x00, 0x11, 0x00, 0x00}, 64},
      // A literal run that says 274 bytes and has 2.
      {"literal_past_the_input", {0x00, 0x00, 0x01, 'a', 'b'}, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_FALSE(decode(c.stream, c.cap, out));
  }
  Bytes out;
  ASSERT_TRUE(decode(stream, zeros.size() + 100, out));
  EXPECT_TRUE(out == zeros);
}

}  // namespace
