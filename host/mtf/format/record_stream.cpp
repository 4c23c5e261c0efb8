/*
 * Writes and reads length-prefixed records, keeping the count, byte length and XXH3-64 of every
 * prefix and body they handle.
 */
#include "host/mtf/format/record_stream.h"

#include <cerrno>

#include "host/mtf/format/set_format.h"
#include "lumo/byte_order.h"

namespace MTF {
namespace format {

bool Record_Writer::write(const std::string& body)
{
  char len[4];
  lumo::store_le<std::uint32_t>(len, static_cast<std::uint32_t>(body.size()));
  if (!out_.write(len, sizeof len) || !out_.write(body.data(), body.size()))
    return false;
  // The totals move only after both writes succeed.
  hash_.update(len, sizeof len);
  hash_.update(body.data(), body.size());
  ++count_;
  length_ += sizeof len + body.size();
  return true;
}

int Record_Reader::next(std::string& body)
{
  if (length_ == limit_)
    return 0;
  char len[4];
  // Fewer than 4 bytes left before the limit cannot hold a prefix, so the record is truncated.
  if (limit_ - length_ < sizeof len)
    return -1;
  if (!in_.read(len, sizeof len))
    return (errno == 0 && limit_ == UINT64_MAX) ? 0 : -1;
  std::uint32_t n = lumo::load_le<std::uint32_t>(len);
  if (n > MAX_RECORD_SIZE || limit_ - length_ - sizeof len < n)
    return -1;
  body.resize(n);
  if (n > 0 && !in_.read(&body[0], n))
    return -1;
  hash_.update(len, sizeof len);
  hash_.update(body.data(), n);
  ++count_;
  length_ += sizeof len + n;
  return 1;
}

}  // namespace format
}  // namespace MTF
