#ifndef CLIENT_IO_COMPRESSION_METHOD_H
#define CLIENT_IO_COMPRESSION_METHOD_H

// Compression of the data a client stores; the names are in the host's
// compression name table (host/mtf/compression_name.h).
enum Compression_Method {
  COMPR_NONE = 0,
  COMPR_AUTO = 1,
  COMPR_LZOP = 2,
  COMPR_ZSTD = 3
};

#endif
