/*
 * Collects output in a string of fixed capacity and hands it to the descriptor with write(2) when
 * the next bytes would not fit, on flush and on close. good_ turns false after a failed open or
 * write, and from then on write drops its input.
 */
#include "host/util/ace_ofstream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ACE_ofstream::ACE_ofstream(std::size_t buffer_size)
    : capacity_(buffer_size == 0 ? 1 : buffer_size), fd_(-1), good_(false)
{
  buffer_.reserve(capacity_);
}

ACE_ofstream::~ACE_ofstream() { close(); }

int ACE_ofstream::open(const char* path, int flags, mode_t mode, bool append)
{
  close();
  path_ = path != nullptr ? path : "";
  if (append)
    flags |= O_APPEND;
  fd_ = ::open(path_.c_str(), flags, mode);
  good_ = fd_ >= 0;
  return good_ ? 0 : -1;
}

ACE_ofstream& ACE_ofstream::operator<<(const char* text)
{
  return text != nullptr ? write(text, std::strlen(text)) : *this;
}

ACE_ofstream& ACE_ofstream::write(const char* data, std::size_t length)
{
  if (!good_)
    return *this;
  // Bytes that do not fit after the buffered ones force a flush first; if that flush fails, the
  // new bytes are dropped.
  if (buffer_.size() + length > capacity_ && !flush())
    return *this;
  // Data at least as large as the capacity skips buffering: with capacity 8192, a 10000-byte write
  // is copied in and flushed at once.
  if (length >= capacity_) {
    buffer_.assign(data, length);
    flush();
  } else {
    buffer_.append(data, length);
  }
  return *this;
}

bool ACE_ofstream::flush()
{
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (good_ && left > 0) {
    ssize_t const n = ::write(fd_, p, left);
    // A write interrupted by a signal is retried; a zero-byte result or any other error marks the
    // stream bad.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      good_ = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The buffer is cleared even after a failure, so the bytes that were not written are lost.
  buffer_.clear();
  return good_;
}

int ACE_ofstream::close()
{
  if (fd_ < 0)
    return 0;
  bool ok = flush();
  // The descriptor is closed even when the flush failed.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  good_ = false;
  return ok ? 0 : -1;
}

int ACE_ofstream::remove()
{
  close();
  return path_.empty() ? 0 : ::unlink(path_.c_str());
}
