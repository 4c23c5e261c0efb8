#ifndef HOST_MTF_FORMAT_LZO1X_DECODER_H
#define HOST_MTF_FORMAT_LZO1X_DECODER_H

// Decoding of one LZO1X stream, as liblzo2's lzo1x_1 and lzo1x_999
// compressors write it, with the checks of lzo1x_decompress_safe: every
// read stays inside the input, every write inside the output, no match
// reaches before the output's start, and the stream must end in its end
// marker exactly where the input ends.
//
// Why not liblzo2's own decompressor: it copies a match that overlaps its
// own output (distance below 4, as in any run of one byte) a byte at a
// time, about 5 s of CPU per GiB of zeros. Here such a match is copied as
// its repeating pattern, doubling with each copy, so runs cost what
// memcpy costs. A stream that liblzo2 decodes decodes here to the same
// bytes (tests/host/mtf/lzo1x_decoder_test.cpp holds the two side by side).

#include <cstddef>

namespace MTF {
namespace format {

// Decodes `in_len` bytes of `in` into `out`, which has room for `out_cap`
// bytes; `out_len` gets the decoded length. False for any stream that is
// damaged, does not fit `out_cap` or leaves input unread.
bool lzo1x_decode(const unsigned char* in, std::size_t in_len, unsigned char* out,
                  std::size_t out_cap, std::size_t& out_len);

}  // namespace format
}  // namespace MTF

#endif
