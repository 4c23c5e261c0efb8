/*
 * Defines the two header magics and the header check.
 */
#include "host/mtf/format/set_format.h"

#include "host/mtf/format/xxh3.h"

namespace MTF {
namespace format {

const char Data_Header::MAGIC[8] = {'V', 'M', 'T', 'F', 'D', 'A', 'T', '\0'};
const char Catalog_Header::MAGIC[8] = {'V', 'M', 'T', 'F', 'C', 'A', 'T', '\0'};

std::uint64_t header_check(const unsigned char* header, std::uint32_t check_offset)
{
  // For the catalog header, check offset 248 hashes bytes 0 to 247.
  return XXH3_64bits(header, check_offset);
}

}  // namespace format
}  // namespace MTF
