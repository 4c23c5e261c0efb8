#ifndef LUMO_BUFFER_TRAITS_H
#define LUMO_BUFFER_TRAITS_H

// A byte block owned through malloc/free.

#include <cstddef>
#include <cstdlib>

struct malloc_buffer {
  malloc_buffer() = default;
  ~malloc_buffer() { free(); }

  malloc_buffer(const malloc_buffer&) = delete;
  malloc_buffer& operator=(const malloc_buffer&) = delete;

  // Replaces the block with a fresh one of `size` bytes (contents
  // undefined). False, holding nothing, when the memory cannot be had.
  bool allocate(std::size_t size)
  {
    free();
    if (size == 0)
      return true;
    p_ = static_cast<char*>(std::malloc(size));
    if (p_ == nullptr)
      return false;
    size_ = size;
    return true;
  }

  // Takes over `other`'s block, releasing its own.
  void swap(malloc_buffer& other) noexcept
  {
    char* p = p_;
    std::size_t size = size_;
    p_ = other.p_;
    size_ = other.size_;
    other.p_ = p;
    other.size_ = size;
  }

  void free()
  {
    if (p_ != nullptr)
      std::free(p_);
    p_ = nullptr;
    size_ = 0;
  }

  char* p_ = nullptr;
  std::size_t size_ = 0;
};

#endif
