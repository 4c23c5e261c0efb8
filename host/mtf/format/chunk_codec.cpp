/*
 * Turns one chunk at a time into the bytes stored for it, and back again. Chunk_Encoder picks its
 * method from the set's compression type when it is built. It sizes one output buffer for the
 * worst case of a full chunk and reuses that buffer on every call, falling back to the raw input
 * whenever compression does not make it smaller. Chunk_Decoder dispatches on the method recorded
 * with each chunk: raw bytes are copied, LZO goes through the built-in lzo1x decoder so reading
 * never needs liblzo2, and zstd uses a context made on first use and kept until destruction.
 */
#include "host/mtf/format/chunk_codec.h"

#include <cstring>
#include <new>

#include "host/mtf/format/codec_library.h"
#include "host/mtf/format/lzo1x_decoder.h"
#include "host/mtf/format/set_format.h"
#include "mtf_backup/mtf_compression_type.h"

namespace MTF {
namespace format {

namespace {

std::size_t lzo_bound(std::uint32_t n)
{
  // Worst-case LZO output for n input bytes; for a 65536-byte chunk this is 65536 + 4096 + 64 + 3
  // = 69699.
  return static_cast<std::size_t>(n) + n / 16 + 64 + 3;
}

}  // namespace

Chunk_Encoder::Chunk_Encoder(std::uint16_t compression, int level, std::uint32_t chunk_size)
  : ok_(false), method_(CHUNK_RAW), level_(level), out_size_(0),
    zstd_(nullptr)
{
  switch (compression) {
  case MTF_COMPRESSION_NONE:
    ok_ = true;
    return;
  case MTF_COMPRESSION_LZOP:
    method_ = CHUNK_LZO;
    out_size_ = lzo_bound(chunk_size);
    // Scratch memory for lzo1x_1_compress; a failed allocation leaves ok_ false instead of
    // throwing.
    work_.reset(new (std::nothrow) char[LZO1X_1_MEM_COMPRESS]);
    ok_ = lzo_library() != nullptr && work_ != nullptr;
    break;
  case MTF_COMPRESSION_AUTO:
  case MTF_COMPRESSION_ZSTD: {
    const Zstd_Library* z = zstd_library();
    if (z == nullptr)
      return;
    method_ = CHUNK_ZSTD;
    out_size_ = z->compress_bound(chunk_size);
    zstd_ = z->create_cctx();
    // A level of zero or below takes the library's default level.
    ok_ = zstd_ != nullptr &&
          !z->is_error(z->cctx_set_parameter(zstd_, ZSTD_c_compressionLevel,
                                             level_ > 0 ? level_ : ZSTD_CLEVEL_DEFAULT));
    break;
  }
  default:
    return;
  }
  out_.reset(new (std::nothrow) char[out_size_]);
  ok_ = ok_ && out_ != nullptr;
}

Chunk_Encoder::~Chunk_Encoder()
{
  if (zstd_ != nullptr)
    zstd_library()->free_cctx(zstd_);
}

bool Chunk_Encoder::encode(const char* in, std::uint32_t n, const char*& stored,
                           std::uint32_t& stored_len, std::uint32_t& method)
{
  stored = in;
  stored_len = n;
  method = CHUNK_RAW;
  // An empty chunk, or an encoder set to raw, hands back the input untouched.
  if (method_ == CHUNK_RAW || n == 0)
    return true;
  std::size_t out_len = 0;
  if (method_ == CHUNK_LZO) {
    lzo_uint len = static_cast<lzo_uint>(out_size_);
    if (lzo_library()->compress(reinterpret_cast<const unsigned char*>(in), n,
                         reinterpret_cast<unsigned char*>(out_.get()), &len, work_.get()) !=
        LZO_E_OK)
      return false;
    out_len = len;
  } else {
    const Zstd_Library* z = zstd_library();
    std::size_t r = z->compress2(zstd_, out_.get(), out_size_, in, n);
    if (z->is_error(r))
      return false;
    out_len = r;
  }
  // Compressed output is kept only when strictly smaller, so a stored length never exceeds the raw
  // length, which is the bound Chunk_Reader enforces.
  if (out_len < n) {
    stored = out_.get();
    stored_len = static_cast<std::uint32_t>(out_len);
    method = method_;
  }
  return true;
}

Chunk_Decoder::Chunk_Decoder() : zstd_(nullptr)
{
}

Chunk_Decoder::~Chunk_Decoder()
{
  if (zstd_ != nullptr)
    zstd_library()->free_dctx(zstd_);
}

bool Chunk_Decoder::decode(std::uint32_t method, const char* stored, std::uint32_t stored_len,
                           char* out, std::uint32_t raw_len)
{
  switch (method) {
  case CHUNK_RAW:
    if (stored_len != raw_len)
      return false;
    std::memcpy(out, stored, raw_len);
    return true;
  case CHUNK_LZO: {
    std::size_t len = 0;
    return lzo1x_decode(reinterpret_cast<const unsigned char*>(stored), stored_len,
                        reinterpret_cast<unsigned char*>(out), raw_len, len) &&
           len == raw_len;
  }
  case CHUNK_ZSTD: {
    const Zstd_Library* z = zstd_library();
    if (z == nullptr)
      return false;
    // The context is created on the first zstd chunk and reused for every later one; the
    // destructor frees it.
    if (zstd_ == nullptr)
      zstd_ = z->create_dctx();
    if (zstd_ == nullptr)
      return false;
    std::size_t r = z->decompress_dctx(zstd_, out, raw_len, stored, stored_len);
    return !z->is_error(r) && r == raw_len;
  }
  default:
    return false;
  }
}

}  // namespace format
}  // namespace MTF
