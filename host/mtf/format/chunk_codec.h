#ifndef HOST_MTF_FORMAT_CHUNK_CODEC_H
#define HOST_MTF_FORMAT_CHUNK_CODEC_H

// Compression of data chunks: lzo1x-1 (liblzo2; decoded by lzo1x_decoder.h)
// or zstd (libzstd). A chunk that does not get smaller is stored raw. Each chunk stands alone, so the
// memory used is fixed by the chunk size.

#include <cstdint>
#include <memory>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace MTF {
namespace format {

class Chunk_Encoder {
public:
  // `compression`: an MTF_COMPRESSION_TYPE (auto means zstd); `level` 0
  // takes the codec's default.
  Chunk_Encoder(std::uint16_t compression, int level, std::uint32_t chunk_size);
  ~Chunk_Encoder();

  Chunk_Encoder(const Chunk_Encoder&) = delete;
  Chunk_Encoder& operator=(const Chunk_Encoder&) = delete;

  // False when the codec could not be set up.
  bool ok() const { return ok_; }

  // Encodes `n` (at most chunk size) bytes: `stored` points to the bytes to
  // store (the input itself when stored raw), valid until the next call.
  bool encode(const char* in, std::uint32_t n, const char*& stored, std::uint32_t& stored_len,
              std::uint32_t& method);

private:
  bool ok_;
  std::uint32_t method_;
  int level_;
  std::unique_ptr<char[]> out_;
  std::size_t out_size_;
  std::unique_ptr<char[]> work_;
  ZSTD_CCtx_s* zstd_;
};

class Chunk_Decoder {
public:
  Chunk_Decoder();
  ~Chunk_Decoder();

  Chunk_Decoder(const Chunk_Decoder&) = delete;
  Chunk_Decoder& operator=(const Chunk_Decoder&) = delete;

  // Restores exactly `raw_len` bytes into `out`; false for an unknown method
  // or data that does not decode to that length.
  bool decode(std::uint32_t method, const char* stored, std::uint32_t stored_len, char* out,
              std::uint32_t raw_len);

private:
  ZSTD_DCtx_s* zstd_;
};

}  // namespace format
}  // namespace MTF

#endif
