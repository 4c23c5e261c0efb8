// The set's checksums are libxxhash's XXH3-64 whichever implementation the
// build picked (the library's run-time dispatch to AVX2/AVX-512 or its
// plain entry points): sets written on one machine verify on any other. The
// values below are the plain SSE2 library's.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/mtf/format/xxh3.h"
#include "host/mtf/format/xxh3_stream.h"

namespace {

struct Known_Hash {
  std::size_t length;
  std::uint64_t hash;
};

TEST(Set_Hash, OneShotAndStreamedHashesAreTheReferenceValues)
{
  // Short inputs, both sides of the 240-byte boundary where XXH3 switches to
  // its vector loop, and a chunk-sized one.
  const Known_Hash cases[] = {
      {0, 0x2d06800538d394c2ULL},    {100, 0x387363ce0e6084aaULL},
      {240, 0xb80284837259eee4ULL},  {241, 0x44dbd3180a664e27ULL},
      {4096, 0xf84415e028ad9774ULL}, {(1u << 20) + 17, 0x51f2157689585bb8ULL},
  };
  std::vector<unsigned char> bytes((1u << 20) + 17);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>((i * 131 + i / 977) & 0xFF);
  for (const Known_Hash& k : cases) {
    EXPECT_EQ(XXH3_64bits(bytes.data(), k.length), k.hash) << k.length << " bytes";
    // Fed in uneven pieces, as a file arrives chunk by chunk.
    MTF::format::Xxh3_Stream stream;
    const std::size_t pieces[] = {1, 63, 4000};
    std::size_t done = 0;
    for (std::size_t p : pieces) {
      std::size_t n = p < k.length - done ? p : k.length - done;
      stream.update(bytes.data() + done, n);
      done += n;
    }
    stream.update(bytes.data() + done, k.length - done);
    EXPECT_EQ(stream.digest(), k.hash) << k.length << " bytes streamed";
  }
}

}  // namespace
