/*
 * Frames each chunk as a fixed header (raw length, stored length, method, XXH3-64 of the stored
 * bytes) followed by the stored bytes. Chunk_Writer encodes through a shared Chunk_Encoder and
 * writes to an Out_File. Chunk_Reader reads chunks back in order from an In_File, checking lengths
 * and hash before decoding.
 */
#include "host/mtf/format/chunk_stream.h"

#include <cerrno>

#include "host/mtf/format/set_format.h"
#include "host/mtf/format/xxh3.h"

namespace MTF {
namespace format {

bool Chunk_Writer::write(const char* data, std::uint32_t size, const std::uint64_t* data_hash)
{
  const char* stored = nullptr;
  std::uint32_t stored_len = 0;
  std::uint32_t method = CHUNK_RAW;
  if (!encoder_.encode(data, size, stored, stored_len, method)) {
    // errno 0 lets the caller tell a codec failure from an I/O one.
    errno = 0;
    return false;
  }
  unsigned char header[Chunk_Header::SIZE] = {};
  Chunk_Header::Raw_Length::set(header, size);
  Chunk_Header::Stored_Length::set(header, stored_len);
  Chunk_Header::Method::set(header, method);
  // A raw chunk's stored bytes are the data itself, so the caller's hash fits; compressed bytes
  // must be hashed anew.
  bool const hash_known = data_hash != nullptr && method == CHUNK_RAW;
  Chunk_Header::Stored_Hash::set(header, hash_known ? *data_hash : XXH3_64bits(stored, stored_len));
  return out_.write(header, sizeof header) && out_.write(stored, stored_len);
}

Chunk_Reader::Chunk_Reader(In_File& in, std::uint32_t chunk_size)
  : in_(in), chunk_size_(chunk_size), stored_(new char[chunk_size])
{
}

Chunk_Reader::Result Chunk_Reader::load(char* out, std::uint32_t& raw_len,
                                        std::uint32_t& stored_len, std::uint32_t& method,
                                        const char*& stored)
{
  unsigned char header[Chunk_Header::SIZE];
  if (!in_.read(header, sizeof header))
    return errno == 0 ? CHUNK_CORRUPT : CHUNK_IO_ERROR;
  raw_len = Chunk_Header::Raw_Length::get(header);
  stored_len = Chunk_Header::Stored_Length::get(header);
  method = Chunk_Header::Method::get(header);
  // A chunk is stored compressed only when that made it smaller.
  if (raw_len == 0 || raw_len > chunk_size_ || stored_len > raw_len)
    return CHUNK_CORRUPT;
  // Raw bytes need no decoding: they go straight where the caller wants
  // them, checked there.
  char* dest = method == CHUNK_RAW ? out : stored_.get();
  // The next chunk's header is passed as read-ahead, so a large chunk's read fetches it too;
  // stored_ holds chunk_size bytes, enough because stored_len <= raw_len <= chunk_size passed
  // above.
  if (!in_.read(dest, stored_len, Chunk_Header::SIZE))
    return errno == 0 ? CHUNK_CORRUPT : CHUNK_IO_ERROR;
  if (XXH3_64bits(dest, stored_len) != Chunk_Header::Stored_Hash::get(header))
    return CHUNK_CORRUPT;
  stored = dest;
  return CHUNK_OK;
}

Chunk_Reader::Result Chunk_Reader::read(char* out, std::uint32_t& raw_len, std::uint64_t& stored)
{
  std::uint32_t stored_len = 0;
  std::uint32_t method = 0;
  const char* bytes = nullptr;
  Result r = load(out, raw_len, stored_len, method, bytes);
  // Set even on failure: the header's stored length, or 0 when the header itself could not be
  // read.
  stored = Chunk_Header::SIZE + static_cast<std::uint64_t>(stored_len);
  if (r != CHUNK_OK)
    return r;
  if (method == CHUNK_RAW)
    return stored_len == raw_len ? CHUNK_OK : CHUNK_CORRUPT;
  return decoder_.decode(method, bytes, stored_len, out, raw_len) ? CHUNK_OK : CHUNK_CORRUPT;
}

}  // namespace format
}  // namespace MTF
