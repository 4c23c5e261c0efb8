/*
 * Buffered output and input over a raw descriptor each object owns. Out_File gathers small writes
 * in a fixed buffer and sends them, with any large write that follows, in one writev. It keeps a
 * logical offset that counts buffered bytes and can start kernel writeback in slices as the file
 * grows; truncate_to and write_at flush before acting on positions. In_File serves small reads
 * from its buffer and reads large ones straight into the caller's memory, with optional
 * read-ahead. Seeks within the buffered window need no system call. close on either object drops
 * buffered bytes unwritten.
 */
#include "host/mtf/format/file_io.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/mtf/format/write_fault.h"

namespace MTF {
namespace format {

Out_File::Out_File(std::size_t buffer_size)
  : fd_(-1), buf_(new char[buffer_size]), size_(buffer_size), used_(0), offset_(0),
    write_behind_(0), writeback_from_(0)
{
}

Out_File::~Out_File()
{
  close();
}

void Out_File::attach(int fd)
{
  // The write_behind_ setting survives a new descriptor; only positions are reset.
  close();
  fd_ = fd;
  used_ = 0;
  offset_ = 0;
  writeback_from_ = 0;
}

void Out_File::close()
{
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  used_ = 0;
}

bool Out_File::write_all(const char* p, std::size_t n)
{
  return write_all(nullptr, 0, p, n);
}

bool Out_File::write_all(const char* head, std::size_t head_size, const char* p, std::size_t n)
{
  // A nonzero value from pool_write_fault fails the write with that errno before any byte goes
  // out.
  if (int const fault = pool_write_fault(head_size + n)) {
    errno = fault;
    return false;
  }
  while (head_size + n > 0) {
    iovec v[2] = {{const_cast<char*>(head), head_size}, {const_cast<char*>(p), n}};
    int const first = head_size > 0 ? 0 : 1;
    ssize_t w = ::writev(fd_, v + first, 2 - first);
    if (w < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    std::size_t done = static_cast<std::size_t>(w);
    // writev may stop partway: with head 100, p 1000 and w = 150, head empties, p advances 50, n
    // becomes 950, and the next call sends only the second vector.
    std::size_t from_head = done < head_size ? done : head_size;
    head += from_head;
    head_size -= from_head;
    p += done - from_head;
    n -= done - from_head;
  }
  return true;
}

void Out_File::start_writeback()
{
  if (write_behind_ == 0)
    return;
  // end is what has reached the file. With write_behind_ 8 MiB and writeback_from_ 0, nothing
  // starts until end reaches 8 MiB; at end = 9 MiB the range 0..9 MiB starts and writeback_from_
  // becomes 9 MiB.
  std::uint64_t const end = offset_ - used_;
  if (end < writeback_from_ + write_behind_)
    return;
  // Only a start: a failure here is one sync() reports in full.
  (void)::sync_file_range(fd_, static_cast<off_t>(writeback_from_),
                          static_cast<off_t>(end - writeback_from_), SYNC_FILE_RANGE_WRITE);
  writeback_from_ = end;
}

bool Out_File::write(const void* data, std::size_t size)
{
  const char* p = static_cast<const char*>(data);
  if (size >= size_) {
    // What is buffered goes with the large write, in one system call.
    bool ok = write_all(buf_.get(), used_, p, size);
    // The buffer is emptied even on failure, and offset_ grows only when the bytes went out.
    used_ = 0;
    if (!ok)
      return false;
    offset_ += size;
    start_writeback();
  } else {
    // A small write that does not fit flushes first, so the buffer never holds more than size_
    // bytes.
    if (used_ + size > size_ && !flush())
      return false;
    std::memcpy(buf_.get() + used_, p, size);
    used_ += size;
    offset_ += size;
  }
  return true;
}

bool Out_File::flush()
{
  if (used_ == 0)
    return true;
  bool ok = write_all(buf_.get(), used_);
  used_ = 0;
  if (ok)
    start_writeback();
  return ok;
}

bool Out_File::sync()
{
  return flush() && ::fdatasync(fd_) == 0;
}

bool Out_File::truncate_to(std::uint64_t offset)
{
  if (!flush() || ::ftruncate(fd_, static_cast<off_t>(offset)) != 0 ||
      ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return false;
  offset_ = offset;
  // Clamped so the next writeback range starts inside the shortened file.
  if (writeback_from_ > offset)
    writeback_from_ = offset;
  return true;
}

bool Out_File::write_at(std::uint64_t offset, const void* data, std::size_t size)
{
  // Flushing first puts any buffered copy of the target bytes in the file, so a later flush cannot
  // overwrite what pwrite writes; pwrite leaves the file position, and so the end, unchanged.
  if (!flush())
    return false;
  if (int const fault = pool_write_fault(size)) {
    errno = fault;
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t w = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    p += w;
    size -= static_cast<std::size_t>(w);
    offset += static_cast<std::uint64_t>(w);
  }
  return true;
}

In_File::In_File(std::size_t buffer_size)
  : fd_(-1), buf_(new char[buffer_size]), size_(buffer_size), pos_(0), end_(0), offset_(0)
{
}

In_File::~In_File()
{
  close();
}

void In_File::attach(int fd)
{
  close();
  fd_ = fd;
  pos_ = end_ = 0;
  offset_ = 0;
}

void In_File::close()
{
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  pos_ = end_ = 0;
}

bool In_File::fill()
{
  for (;;) {
    ssize_t r = ::read(fd_, buf_.get(), size_);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0) {
      // errno 0 marks a clean end of file, which callers tell apart from a read error.
      if (r == 0)
        errno = 0;
      return false;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(r);
    return true;
  }
}

bool In_File::read(void* data, std::size_t size)
{
  return read(data, size, 0);
}

bool In_File::read(void* data, std::size_t size, std::size_t ahead)
{
  char* p = static_cast<char*>(data);
  while (size > 0) {
    if (pos_ == end_) {
      // Large reads go straight into the caller's memory, the first
      // `ahead` bytes after them into the buffer.
      if (size >= size_) {
        // The buffer no longer holds the bytes just before the offset.
        pos_ = end_ = 0;
        iovec v[2] = {{p, size}, {buf_.get(), ahead < size_ ? ahead : size_}};
        ssize_t r = ::readv(fd_, v, v[1].iov_len > 0 ? 2 : 1);
        if (r < 0 && errno == EINTR)
          continue;
        if (r <= 0) {
          if (r == 0)
            errno = 0;
          return false;
        }
        std::size_t got = static_cast<std::size_t>(r);
        // Bytes beyond the request landed in the buffer as read-ahead: size 300000 with ahead 24
        // returning 300024 leaves end_ 24 and pos_ 0, at the next chunk's header.
        if (got > size) {
          end_ = got - size;
          got = size;
        }
        p += got;
        size -= got;
        offset_ += static_cast<std::uint64_t>(got);
        continue;
      }
      if (!fill())
        return false;
    }
    std::size_t n = end_ - pos_ < size ? end_ - pos_ : size;
    std::memcpy(p, buf_.get() + pos_, n);
    pos_ += n;
    p += n;
    size -= n;
    offset_ += n;
  }
  return true;
}

bool In_File::seek(std::uint64_t offset)
{
  if (offset == offset_)
    return true;
  // Within the buffered window no system call is needed.
  std::uint64_t window_start = offset_ - pos_;
  // The buffer covers offset_ - pos_ up to that plus end_: offset_ 1000, pos_ 200 and end_ 500
  // give 800..1300, so seeking to 1100 just sets pos_ to 300.
  if (offset >= window_start && offset < window_start + end_) {
    pos_ = static_cast<std::size_t>(offset - window_start);
    offset_ = offset;
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return false;
  pos_ = end_ = 0;
  offset_ = offset;
  return true;
}

}  // namespace format
}  // namespace MTF
