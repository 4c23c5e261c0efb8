#ifndef CLIENT_IO_CODEC_IMPL_T_H
#define CLIENT_IO_CODEC_IMPL_T_H

// The result holder of the host's decoders (the RSA decoder of passwords
// delivered encrypted, among others): an owned output buffer and its length.
// A decoder derives from it and fills it through `assign`; the caller tests
// the holder, then reads `get` and `length`. What a decoder produces is often
// a secret, so the buffer is wiped before it is released.

#include <cstddef>
#include <memory>

#include "host/util/secure_memset.h"

template <typename T>
class Codec_Impl_T {
public:
  Codec_Impl_T() = default;
  virtual ~Codec_Impl_T() { wipe(); }

  Codec_Impl_T(const Codec_Impl_T&) = delete;
  Codec_Impl_T& operator=(const Codec_Impl_T&) = delete;

  // True when an output buffer exists (the decoding succeeded).
  explicit operator bool() const { return buf_ != nullptr; }
  const T* get() const { return buf_.get(); }
  std::size_t length() const { return len_; }

protected:
  // Takes over `buf` of `capacity` elements, of which the first `len` are
  // the output; the whole capacity is wiped on release.
  void assign(std::unique_ptr<T[]> buf, std::size_t len, std::size_t capacity)
  {
    wipe();
    buf_ = std::move(buf);
    len_ = buf_ != nullptr ? len : 0;
    capacity_ = buf_ != nullptr ? capacity : 0;
  }

private:
  void wipe()
  {
    if (buf_ != nullptr)
      secure_memset(buf_.get(), 0, capacity_ * sizeof(T));
    buf_.reset();
    len_ = 0;
    capacity_ = 0;
  }

  std::unique_ptr<T[]> buf_;
  std::size_t len_ = 0;
  std::size_t capacity_ = 0;
};

#endif
