// The LZO1X decoder (host/mtf/format/lzo1x_decoder.h) over any stream: the
// first two bytes (little-endian) give the room for the output, the rest is
// the stream. It never reads or writes out of bounds, and whatever
// liblzo2's safe decompressor accepts it decodes to the same bytes.

#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/mtf/format/lzo1x_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool const ready = lzo_init() == LZO_E_OK;
  if (!ready || size < 2)
    return 0;
  std::size_t const cap = data[0] | static_cast<std::size_t>(data[1]) << 8;
  const unsigned char* stream = data + 2;
  std::size_t const stream_len = size - 2;
  // Exactly `cap` bytes each, so the sanitizer sees any write beyond.
  std::vector<unsigned char> ours(cap);
  std::vector<unsigned char> theirs(cap);
  std::size_t ours_len = 0;
  bool const ok = MTF::format::lzo1x_decode(stream, stream_len, ours.data(), cap, ours_len);
  lzo_uint theirs_len = cap;
  bool const lib_ok =
      lzo1x_decompress_safe(stream, stream_len, theirs.data(), &theirs_len, nullptr) == LZO_E_OK;
  if (lib_ok && (!ok || ours_len != theirs_len ||
                 (ours_len > 0 && std::memcmp(ours.data(), theirs.data(), ours_len) != 0)))
    std::abort();
  return 0;
}
