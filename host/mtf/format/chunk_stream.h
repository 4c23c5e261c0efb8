#ifndef HOST_MTF_FORMAT_CHUNK_STREAM_H
#define HOST_MTF_FORMAT_CHUNK_STREAM_H

// The chunks of a data file (layout in set_format.h), written and read one
// at a time through fixed buffers.

#include <cstdint>
#include <memory>

#include "host/mtf/format/chunk_codec.h"
#include "host/mtf/format/file_io.h"

namespace MTF {
namespace format {

class Chunk_Writer {
public:
  Chunk_Writer(Out_File& out, Chunk_Encoder& encoder) : out_(out), encoder_(encoder) {}

  // False for a codec failure (errno 0) or a write failure (errno set).
  // `data_hash`, when given, is the XXH3-64 of `data`: a chunk stored raw
  // then takes it instead of hashing its bytes again.
  bool write(const char* data, std::uint32_t size, const std::uint64_t* data_hash = nullptr);

private:
  Out_File& out_;
  Chunk_Encoder& encoder_;
};

class Chunk_Reader {
public:
  enum Result { CHUNK_OK, CHUNK_CORRUPT, CHUNK_IO_ERROR };

  // `chunk_size`: the largest raw chunk of the file (from its header).
  Chunk_Reader(In_File& in, std::uint32_t chunk_size);

  // The next chunk's raw bytes into `out` (room for the chunk size), its
  // stored bytes checked against their checksum; `stored` gets the bytes the
  // chunk takes, header included. On failure `out` may hold any bytes.
  Result read(char* out, std::uint32_t& raw_len, std::uint64_t& stored);

  std::uint32_t chunk_size() const { return chunk_size_; }

private:
  // The header and the stored bytes, checked: raw ones into `out`, others
  // into the stored buffer; `stored` points at them.
  Result load(char* out, std::uint32_t& raw_len, std::uint32_t& stored_len, std::uint32_t& method,
              const char*& stored);

  In_File& in_;
  std::uint32_t chunk_size_;
  std::unique_ptr<char[]> stored_;
  Chunk_Decoder decoder_;
};

}  // namespace format
}  // namespace MTF

#endif
