#ifndef LUMO_SECURE_ALLOCATOR_H
#define LUMO_SECURE_ALLOCATOR_H

#include <cstddef>
#include <memory>
#include <string>

#include "host/util/secure_memset.h"

// Allocator for secrets: storage is overwritten with zeros before it goes
// back to the heap, so a password does not linger in freed memory.
template <typename T>
struct secure_allocator : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = secure_allocator<U>;
  };

  secure_allocator() noexcept = default;
  template <typename U>
  secure_allocator(const secure_allocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>::allocate(n); }

  void deallocate(T* p, std::size_t n) noexcept
  {
    secure_memset(p, 0, n * sizeof(T));
    std::allocator<T>::deallocate(p, n);
  }
};

template <typename T, typename U>
bool operator==(const secure_allocator<T>&, const secure_allocator<U>&) noexcept { return true; }
template <typename T, typename U>
bool operator!=(const secure_allocator<T>&, const secure_allocator<U>&) noexcept { return false; }

using secure_string = std::basic_string<char, std::char_traits<char>, secure_allocator<char>>;

#endif
