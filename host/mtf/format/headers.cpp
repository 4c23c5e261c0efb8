/*
 * Serialises the data-file and catalog-file headers into fixed-size byte arrays and parses them
 * back. Each build zeroes the array, writes the magic, version and fields, and sets the check
 * last. Each parse rejects a wrong magic, version or check before copying any field out, so info
 * is untouched on that failure.
 */
#include "host/mtf/format/headers.h"

#include <cstring>

#include "host/mtf/format/summary.h"

namespace MTF {
namespace format {

void build_data_header(const Data_Info& info, unsigned char (&h)[Data_Header::SIZE])
{
  // Zeroing first leaves every unused byte at 0, the unused tail of the uuid included.
  std::memset(h, 0, sizeof h);
  std::memcpy(h, Data_Header::MAGIC, sizeof Data_Header::MAGIC);
  Data_Header::Version::set(h, VERSION);
  Data_Header::Seq::set(h, info.seq);
  Data_Header::Channel::set(h, info.channel);
  Data_Header::Compression::set(h, info.compression);
  Data_Header::Chunk_Size::set(h, info.chunk_size);
  Data_Header::Check::set(h, header_check(h, Data_Header::Check::offset));
}

bool parse_data_header(const unsigned char (&h)[Data_Header::SIZE], Data_Info& info)
{
  if (std::memcmp(h, Data_Header::MAGIC, sizeof Data_Header::MAGIC) != 0 ||
      Data_Header::Version::get(h) != VERSION ||
      Data_Header::Check::get(h) != header_check(h, Data_Header::Check::offset))
    return false;
  info.seq = Data_Header::Seq::get(h);
  info.channel = Data_Header::Channel::get(h);
  info.compression = Data_Header::Compression::get(h);
  info.chunk_size = Data_Header::Chunk_Size::get(h);
  // The fields are already copied when this bound fails; a chunk size of 0 or above MAX_CHUNK_SIZE
  // is refused because Chunk_Reader allocates a buffer of the header's chunk size.
  return info.chunk_size > 0 && info.chunk_size <= MAX_CHUNK_SIZE;
}

void build_catalog_header(const Catalog_Info& info, unsigned char (&h)[Catalog_Header::SIZE])
{
  typedef Catalog_Header C;
  std::memset(h, 0, sizeof h);
  std::memcpy(h, C::MAGIC, sizeof C::MAGIC);
  C::Version::set(h, VERSION);
  C::Seq::set(h, info.seq);
  C::Channel::set(h, info.channel);
  C::Channel_Count::set(h, info.channel_count);
  C::Compression::set(h, info.compression);
  C::Chunk_Size::set(h, info.chunk_size);
  // A uuid longer than UUID_SIZE is cut; a shorter one stays NUL-padded from the memset, which
  // parsing relies on.
  std::memcpy(h + C::UUID_OFFSET, info.uuid.data(),
              info.uuid.size() < C::UUID_SIZE ? info.uuid.size() : std::size_t(C::UUID_SIZE));
  std::memcpy(h + C::SUMMARY_OFFSET, info.summary.bytes, sizeof info.summary.bytes);
  C::Record_Count::set(h, info.record_count);
  C::Records_Hash::set(h, info.records_hash);
  C::Records_Length::set(h, info.records_length);
  C::Check::set(h, header_check(h, C::Check::offset));
}

bool parse_catalog_header(const unsigned char (&h)[Catalog_Header::SIZE], Catalog_Info& info)
{
  typedef Catalog_Header C;
  if (std::memcmp(h, C::MAGIC, sizeof C::MAGIC) != 0 || C::Version::get(h) != VERSION ||
      C::Check::get(h) != header_check(h, C::Check::offset))
    return false;
  info.seq = C::Seq::get(h);
  info.channel = C::Channel::get(h);
  info.channel_count = C::Channel_Count::get(h);
  info.compression = C::Compression::get(h);
  info.chunk_size = C::Chunk_Size::get(h);
  const char* uuid = reinterpret_cast<const char*>(h + C::UUID_OFFSET);
  // strnlen stops at the first NUL or at UUID_SIZE, so a uuid filling all UUID_SIZE bytes is read
  // whole without a terminator.
  info.uuid.assign(uuid, strnlen(uuid, C::UUID_SIZE));
  std::memcpy(info.summary.bytes, h + C::SUMMARY_OFFSET, sizeof info.summary.bytes);
  info.record_count = C::Record_Count::get(h);
  info.records_hash = C::Records_Hash::get(h);
  info.records_length = C::Records_Length::get(h);
  // Unlike the data header, the chunk size is not bounded here; the result rests on summary_valid
  // alone.
  return summary_valid(info.summary);
}

}  // namespace format
}  // namespace MTF
