#ifndef MTF_BACKUP_MTF_COMPRESSION_TYPE_H
#define MTF_BACKUP_MTF_COMPRESSION_TYPE_H

#include <cstdint>

// Compression of a backup set's data as the writer takes it (the writer's
// `compression` setter receives one of these as a 16-bit number). AUTO is
// resolved by the writer to ZSTD.
enum MTF_COMPRESSION_TYPE : std::uint16_t {
  MTF_COMPRESSION_NONE = 0,
  MTF_COMPRESSION_AUTO = 1,
  MTF_COMPRESSION_LZOP = 2,
  MTF_COMPRESSION_ZSTD = 3
};

#endif
