/*
 * Resolves the zstd and lzo1x entry points from their shared libraries at run time into
 * function-pointer tables, each built once through lazy_library.
 */
#include "host/mtf/format/codec_library.h"

#include <ace/Log_Msg.h>

#include "host/util/lazy_library.h"

namespace MTF {
namespace format {

namespace {

bool bind_zstd_library(Zstd_Library& z)
{
  Library_Binder lib("libzstd.so.1");
  // The && chain stops at the first symbol that cannot be bound, and the whole table is then
  // refused.
  return lib.bind(z.compress_bound, "ZSTD_compressBound") && lib.bind(z.is_error, "ZSTD_isError") &&
         lib.bind(z.create_cctx, "ZSTD_createCCtx") && lib.bind(z.free_cctx, "ZSTD_freeCCtx") &&
         lib.bind(z.cctx_set_parameter, "ZSTD_CCtx_setParameter") && lib.bind(z.compress2, "ZSTD_compress2") &&
         lib.bind(z.create_dctx, "ZSTD_createDCtx") && lib.bind(z.free_dctx, "ZSTD_freeDCtx") &&
         lib.bind(z.decompress_dctx, "ZSTD_decompressDCtx");
}

bool bind_lzo_library(Lzo_Library& l)
{
  Library_Binder lib("liblzo2.so.2");
  // lzo_init() is a macro over __lzo_init_v2, so that symbol is bound and called directly with the
  // arguments the macro would pass.
  decltype(&::__lzo_init_v2) init_v2 = nullptr;
  if (!lib.bind(l.compress, "lzo1x_1_compress") || !lib.bind(init_v2, "__lzo_init_v2"))
    return false;
  // What lzo_init() passes: the library checks that it was built with the
  // caller's sizes.
  if (init_v2(LZO_VERSION, static_cast<int>(sizeof(short)), static_cast<int>(sizeof(int)),
              static_cast<int>(sizeof(long)), static_cast<int>(sizeof(lzo_uint32_t)),
              static_cast<int>(sizeof(lzo_uint)), static_cast<int>(lzo_sizeof_dict_t),
              static_cast<int>(sizeof(char*)), static_cast<int>(sizeof(lzo_voidp)),
              static_cast<int>(sizeof(lzo_callback_t))) != LZO_E_OK)
    ACE_ERROR_RETURN((LM_ERROR, "liblzo2.so.2 does not match the sizes it was built for.\n"), false);
  return true;
}

}  // namespace

// Callers must check for nullptr, since a missing library is reported that way rather than by
// aborting.
const Zstd_Library* zstd_library() { return lazy_library<Zstd_Library>(bind_zstd_library); }

const Lzo_Library* lzo_library() { return lazy_library<Lzo_Library>(bind_lzo_library); }

}  // namespace format
}  // namespace MTF
