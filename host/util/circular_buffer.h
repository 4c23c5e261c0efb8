#ifndef HOST_UTIL_CIRCULAR_BUFFER_H
#define HOST_UTIL_CIRCULAR_BUFFER_H

// The newest bytes of a stream, addressed by their stream (file) offsets:
// [start(), end()). It never holds more than its capacity: a write beyond
// it drops the oldest bytes. Memory is taken as bytes arrive, up to the
// capacity, so a buffer that only ever sees small streams stays small.
//
//   Circular_Buffer log(64 << 20);
//   log.reset(0);
//   log.write(p, n);                       // bytes [0, n)
//   const char* d; std::int64_t len;
//   while (log.read(off, d, len) && len > 0) { use(d, len); off += len; }
//   // read() at the end gives len <= 0: -(off - end())
//
// One thread at a time.

#include <cstddef>
#include <cstdint>

#include "lumo/buffer_traits.h"

class Circular_Buffer {
public:
  explicit Circular_Buffer(std::size_t capacity = 0, std::uint64_t start = 0);

  // Empties the buffer; the next byte written has offset `start`. Keeps
  // the memory already taken.
  void reset(std::uint64_t start);

  // Changes the most bytes held; empties the buffer (keeping its end) and
  // releases its memory.
  void set_capacity(std::size_t capacity);

  // Appends `len` bytes at end(), dropping the oldest beyond the capacity.
  // False when memory for them cannot be had: the buffer then holds nothing
  // and end() still advances past them.
  bool write(const void* data, std::size_t len);

  // The held bytes from `offset` on, up to the end or the point where the
  // storage wraps: `data` and `len` > 0. At or past the end: true with
  // `len` = -(offset - end()) (0 exactly at the end). False when `offset`
  // lies before the oldest byte held.
  bool read(std::uint64_t offset, const char*& data, std::int64_t& len) const;

  std::uint64_t start() const { return _start; }
  std::uint64_t end() const { return _end; }
  std::size_t size() const { return static_cast<std::size_t>(_end - _start); }
  std::size_t capacity() const { return capacity_; }
  // Bytes of memory taken now (never more than the capacity).
  std::size_t allocated() const { return buf_.size_; }
  // The most bytes held at once since construction (a counter for checks).
  std::size_t peak() const { return peak_; }

  Circular_Buffer(const Circular_Buffer&) = delete;
  Circular_Buffer& operator=(const Circular_Buffer&) = delete;

private:
  bool reserve(std::size_t need);
  void drop_all(std::uint64_t end);

  malloc_buffer buf_;
  std::uint64_t _start;
  std::uint64_t _end;
  std::size_t head_ = 0;  // index in buf_ of the byte at _start
  std::size_t capacity_;
  std::size_t peak_ = 0;
};

#endif
