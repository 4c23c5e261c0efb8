#ifndef LUMO_SNPRINTF_H
#define LUMO_SNPRINTF_H

// printf-style text in a fixed inline buffer that spills to the heap when
// the text does not fit: short texts cost no allocation, long ones are
// never truncated. Once on the heap, the object stays there.

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

template <std::size_t N, typename C = char>
class snprintf_t;

template <std::size_t N>
class snprintf_t<N, char> {
public:
  snprintf_t() noexcept : len_(0), ptr_(nullptr), size_(0) { buf_[0] = '\0'; }

  __attribute__((format(printf, 2, 3))) explicit snprintf_t(const char* format, ...) noexcept
    : len_(0), ptr_(nullptr), size_(0)
  {
    buf_[0] = '\0';
    va_list ap;
    va_start(ap, format);
    vset(format, ap);
    va_end(ap);
  }

  snprintf_t(const snprintf_t&) = delete;
  snprintf_t& operator=(const snprintf_t&) = delete;

  ~snprintf_t() { std::free(ptr_); }

  __attribute__((format(printf, 2, 3))) int set(const char* format, ...) noexcept
  {
    va_list ap;
    va_start(ap, format);
    int const n = vset(format, ap);
    va_end(ap);
    return n;
  }

  // Length of the new text; -1 when the heap buffer could not grow (the
  // text then holds what the last attempt wrote); the formatter's negative
  // result on a format error.
  __attribute__((format(printf, 2, 0))) int vset(const char* format, va_list ap) noexcept
  {
    for (;;) {
      char* const target = ptr_ != nullptr ? ptr_ : buf_;
      std::size_t const capacity = ptr_ != nullptr ? size_ : N;
      va_list aq;
      va_copy(aq, ap);
      len_ = std::vsnprintf(target, capacity, format, aq);
      va_end(aq);
      if (len_ < static_cast<int>(capacity))
        return len_;
      // Some formatters report capacity + 1 instead of the needed length.
      if (static_cast<std::size_t>(len_) == capacity + 1)
        len_ *= 2;
      void* const grown = std::realloc(ptr_, static_cast<std::size_t>(len_) + 1);
      if (grown == nullptr) {
        len_ = 0;
        return -1;
      }
      ptr_ = static_cast<char*>(grown);
      size_ = static_cast<std::size_t>(len_) + 1;
    }
  }

  const char* c_str() const noexcept { return ptr_ != nullptr ? ptr_ : buf_; }
  // Length of the current text (see vset for the failure values).
  int length() const noexcept { return len_; }
  // Capacity of the heap buffer; 0 while the inline buffer is in use.
  std::size_t heap_size() const noexcept { return size_; }

private:
  char buf_[N];
  int len_;
  char* ptr_;
  std::size_t size_;
};

#endif
