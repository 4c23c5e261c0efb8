#ifndef HOST_MTF_FORMAT_RECORD_STREAM_H
#define HOST_MTF_FORMAT_RECORD_STREAM_H

// Length-prefixed records (u32 little-endian length, then the body), with a
// running count, byte length and XXH3-64 over everything written or read.

#include <cstdint>
#include <string>

#include "host/mtf/format/file_io.h"
#include "host/mtf/format/xxh3_stream.h"

namespace MTF {
namespace format {

class Record_Writer {
public:
  explicit Record_Writer(Out_File& out) : out_(out), count_(0), length_(0) {}

  bool write(const std::string& body);

  std::uint64_t count() const { return count_; }
  std::uint64_t length() const { return length_; }
  std::uint64_t hash() const { return hash_.digest(); }

private:
  Out_File& out_;
  Xxh3_Stream hash_;
  std::uint64_t count_;
  std::uint64_t length_;
};

class Record_Reader {
public:
  // Reads at most `limit` bytes of records from the file's current offset;
  // without a limit, up to the end of the file.
  explicit Record_Reader(In_File& in, std::uint64_t limit = UINT64_MAX)
    : in_(in), limit_(limit), count_(0), length_(0)
  {
  }

  // 1 with the next body, 0 at the end (exactly at the limit or at the end
  // of the file between records), -1 for a truncated or oversized record or
  // a read error.
  int next(std::string& body);

  std::uint64_t count() const { return count_; }
  std::uint64_t length() const { return length_; }
  std::uint64_t hash() const { return hash_.digest(); }

private:
  In_File& in_;
  Xxh3_Stream hash_;
  std::uint64_t limit_;
  std::uint64_t count_;
  std::uint64_t length_;
};

}  // namespace format
}  // namespace MTF

#endif
