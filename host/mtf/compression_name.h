#ifndef HOST_MTF_COMPRESSION_NAME_H
#define HOST_MTF_COMPRESSION_NAME_H

// The compression name table: "none" 0, "auto" 1, "lzop" 2, "zstd" 3.

#include <cstdint>

#include "client_io/compression_method.h"

// The method named by the first `len` characters of `name` (whole,
// case-sensitive); COMPR_NONE for a null, empty or unknown name.
Compression_Method compression_name_to_value(const char* name, int len);

// The method's name, or null for a value outside the table.
const char* compression_value_to_name(Compression_Method method);

// The writer's compression number (MTF_COMPRESSION_TYPE) for a method; auto
// is zstd, a value outside the table none.
std::uint16_t compression_to_mtf(Compression_Method method);

#endif
