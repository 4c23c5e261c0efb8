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

  // Makes the block `size` bytes (above 0), keeping the bytes it holds up
  // to that size. Growing a large block this way moves neither the bytes
  // nor the pages already touched, where a fresh block and a copy would
  // take and fill new memory for all of them. False, with the block as it
  // was, when the memory cannot be had.
  bool resize(std::size_t size)
  {
    void* p = std::realloc(p_, size);
    if (p == nullptr)
      return false;
    p_ = static_cast<char*>(p);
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
