#ifndef HOST_MTF_FORMAT_SET_FORMAT_H
#define HOST_MTF_FORMAT_SET_FORMAT_H

// On-disk layout of a backup set. Every channel of a set has two files in
// the set's directory (pool directory / uri prefix):
//
// Data file (MTF::mtf_name): a 64-byte header, then each stored file's data
// as a run of chunks. A chunk is a 24-byte header
//   raw length u32 | stored length u32 | method u32 | 0 u32 | XXH3-64 of the stored bytes u64
// followed by the stored bytes: the raw bytes compressed by the method
// (0 raw, 2 lzo1x, 3 zstd), or raw when compression did not make them
// smaller. One chunk holds at most the set's chunk size of raw data.
//
// Catalog file (MTF::cat_name): a 256-byte header, then one record per
// entry, each a u32 length and that many bytes (see catalog_record.h). The
// header, written last, carries the channel's catalog summary and the count,
// byte length and XXH3-64 of the records, and ends with an XXH3-64 of
// itself: a catalog whose run did not finish never validates.
//
// All integers are little-endian; nothing relies on alignment.

#include <cstdint>

#include "lumo/byte_order.h"

namespace MTF {
namespace format {

const std::uint32_t VERSION = 1;
// Largest chunk a reader accepts, whatever a header says.
const std::uint32_t MAX_CHUNK_SIZE = 64u << 20;
// Most channels a set may have.
const std::uint32_t MAX_CHANNELS = 256;
// Largest catalog record a reader accepts.
const std::uint32_t MAX_RECORD_SIZE = 4u << 20;

struct Data_Header {
  enum { SIZE = 64 };
  static const char MAGIC[8];
  typedef lumo::Le_Field<std::uint32_t, 8> Version;
  typedef lumo::Le_Field<std::uint32_t, 12> Seq;
  typedef lumo::Le_Field<std::uint32_t, 16> Channel;
  typedef lumo::Le_Field<std::uint16_t, 20> Compression;
  typedef lumo::Le_Field<std::uint32_t, 24> Chunk_Size;
  typedef lumo::Le_Field<std::uint64_t, 56> Check;
};

struct Chunk_Header {
  enum { SIZE = 24 };
  typedef lumo::Le_Field<std::uint32_t, 0> Raw_Length;
  typedef lumo::Le_Field<std::uint32_t, 4> Stored_Length;
  typedef lumo::Le_Field<std::uint32_t, 8> Method;
  typedef lumo::Le_Field<std::uint64_t, 16> Stored_Hash;
};

struct Catalog_Header {
  enum { SIZE = 256, UUID_OFFSET = 32, UUID_SIZE = 64, SUMMARY_OFFSET = 96 };
  static const char MAGIC[8];
  typedef lumo::Le_Field<std::uint32_t, 8> Version;
  typedef lumo::Le_Field<std::uint32_t, 12> Seq;
  typedef lumo::Le_Field<std::uint32_t, 16> Channel;
  typedef lumo::Le_Field<std::uint32_t, 20> Channel_Count;
  typedef lumo::Le_Field<std::uint16_t, 24> Compression;
  typedef lumo::Le_Field<std::uint32_t, 28> Chunk_Size;
  typedef lumo::Le_Field<std::uint64_t, 192> Record_Count;
  typedef lumo::Le_Field<std::uint64_t, 200> Records_Hash;
  typedef lumo::Le_Field<std::uint64_t, 208> Records_Length;
  typedef lumo::Le_Field<std::uint64_t, 248> Check;
};

// Chunk methods as stored.
enum Chunk_Method { CHUNK_RAW = 0, CHUNK_LZO = 2, CHUNK_ZSTD = 3 };

// XXH3-64 of a header's bytes before its check field.
std::uint64_t header_check(const unsigned char* header, std::uint32_t check_offset);

}  // namespace format
}  // namespace MTF

#endif
