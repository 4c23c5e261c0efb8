#include "host/util/circular_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The least memory taken at once, so that a stream of small writes does not
// reallocate on every one.
const std::size_t MIN_ALLOCATION = 64 * 1024;

}  // namespace

Circular_Buffer::Circular_Buffer(std::size_t capacity, std::uint64_t start)
  : _start(start), _end(start), capacity_(capacity)
{
}

void Circular_Buffer::reset(std::uint64_t start)
{
  _start = _end = start;
  head_ = 0;
}

void Circular_Buffer::set_capacity(std::size_t capacity)
{
  capacity_ = capacity;
  buf_.free();
  reset(_end);
}

void Circular_Buffer::drop_all(std::uint64_t end)
{
  buf_.free();
  reset(end);
}

// Makes room for `need` bytes in all, up to the capacity, keeping the held
// bytes where they are: below the capacity nothing has been dropped yet, so
// they start at the block's front and do not wrap.
bool Circular_Buffer::reserve(std::size_t need)
{
  if (need <= buf_.size_ || buf_.size_ >= capacity_)
    return true;
  return buf_.resize(std::min(std::max({need, buf_.size_ * 2, MIN_ALLOCATION}), capacity_));
}

bool Circular_Buffer::write(const void* data, std::size_t len)
{
  if (len == 0)
    return true;
  const char* bytes = static_cast<const char*>(data);
  std::uint64_t const new_end = _end + len;
  if (len >= capacity_) {
    // Only the newest `capacity_` bytes of this write stay.
    if (capacity_ == 0 || (buf_.size_ < capacity_ && !buf_.allocate(capacity_))) {
      drop_all(new_end);
      return capacity_ == 0;
    }
    std::memcpy(buf_.p_, bytes + (len - capacity_), capacity_);
    head_ = 0;
    _start = new_end - capacity_;
    _end = new_end;
    peak_ = std::max(peak_, size());
    return true;
  }

  if (!reserve(std::min(capacity_, size() + len))) {
    drop_all(new_end);
    return false;
  }
  std::size_t const room = buf_.size_;
  if (size() + len > room) {
    std::size_t const drop = size() + len - room;
    head_ = (head_ + drop) % room;
    _start += drop;
  }
  std::size_t const tail = (head_ + size()) % room;
  std::size_t const first = std::min(len, room - tail);
  std::memcpy(buf_.p_ + tail, bytes, first);
  std::memcpy(buf_.p_, bytes + first, len - first);
  _end = new_end;
  peak_ = std::max(peak_, size());
  return true;
}

bool Circular_Buffer::read(std::uint64_t offset, const char*& data, std::int64_t& len) const
{
  data = nullptr;
  if (offset < _start)
    return false;
  if (offset >= _end) {
    len = -static_cast<std::int64_t>(offset - _end);
    return true;
  }
  std::size_t const index = (head_ + static_cast<std::size_t>(offset - _start)) % buf_.size_;
  std::uint64_t const contiguous = std::min<std::uint64_t>(_end - offset, buf_.size_ - index);
  data = buf_.p_ + index;
  len = static_cast<std::int64_t>(contiguous);
  return true;
}
