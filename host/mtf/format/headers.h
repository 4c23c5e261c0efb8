#ifndef HOST_MTF_FORMAT_HEADERS_H
#define HOST_MTF_FORMAT_HEADERS_H

// The headers of a channel's data and catalog files (layout in
// set_format.h), built and checked.

#include <cstdint>
#include <string>

#include "host/mtf/format/set_format.h"
#include "mtf_backup/mtf_cat_summary.h"

namespace MTF {
namespace format {

struct Data_Info {
  Data_Info() : seq(0), channel(0), compression(0), chunk_size(0) {}

  std::uint32_t seq;
  std::uint32_t channel;
  std::uint16_t compression;
  std::uint32_t chunk_size;
};

struct Catalog_Info {
  Catalog_Info()
    : seq(0), channel(0), channel_count(0), compression(0), chunk_size(0), summary(),
      record_count(0), records_hash(0), records_length(0)
  {
  }

  std::uint32_t seq;
  std::uint32_t channel;
  std::uint32_t channel_count;
  std::uint16_t compression;
  std::uint32_t chunk_size;
  std::string uuid;  // at most 64 bytes are kept
  MTF_CAT_SUMMARY summary;
  std::uint64_t record_count;
  std::uint64_t records_hash;
  std::uint64_t records_length;
};

void build_data_header(const Data_Info& info, unsigned char (&header)[Data_Header::SIZE]);
// False for a wrong magic, version or check, or a chunk size out of bounds.
bool parse_data_header(const unsigned char (&header)[Data_Header::SIZE], Data_Info& info);

void build_catalog_header(const Catalog_Info& info, unsigned char (&header)[Catalog_Header::SIZE]);
// False for a wrong magic, version, check or summary.
bool parse_catalog_header(const unsigned char (&header)[Catalog_Header::SIZE], Catalog_Info& info);

}  // namespace format
}  // namespace MTF

#endif
