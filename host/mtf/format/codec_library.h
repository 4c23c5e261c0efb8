#ifndef HOST_MTF_FORMAT_CODEC_LIBRARY_H
#define HOST_MTF_FORMAT_CODEC_LIBRARY_H

// The compression libraries (libzstd, liblzo2), loaded when a set first
// compresses or decodes a chunk with them rather than when a program
// starts: the agent never compresses, and sets written without compression
// never need them.

#include <lzo/lzo1x.h>
#include <zstd.h>

namespace MTF {
namespace format {

struct Zstd_Library {
  decltype(&::ZSTD_compressBound) compress_bound;
  decltype(&::ZSTD_isError) is_error;
  decltype(&::ZSTD_createCCtx) create_cctx;
  decltype(&::ZSTD_freeCCtx) free_cctx;
  decltype(&::ZSTD_CCtx_setParameter) cctx_set_parameter;
  decltype(&::ZSTD_compress2) compress2;
  decltype(&::ZSTD_createDCtx) create_dctx;
  decltype(&::ZSTD_freeDCtx) free_dctx;
  decltype(&::ZSTD_decompressDCtx) decompress_dctx;
};

struct Lzo_Library {
  decltype(&::lzo1x_1_compress) compress;
};

// Each library, loaded and bound once per process (liblzo2 also
// initialised); nullptr (logged once) when it cannot be loaded.
const Zstd_Library* zstd_library();
const Lzo_Library* lzo_library();

}  // namespace format
}  // namespace MTF

#endif
