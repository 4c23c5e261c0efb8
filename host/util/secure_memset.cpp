#include "host/util/secure_memset.h"

#include <cstring>

void* secure_memset(void* dest, int c, std::size_t n)
{
  // A volatile function pointer hides the call from dead-store elimination.
  static void* (*volatile const do_memset)(void*, int, std::size_t) = std::memset;
  do_memset(dest, c, n);
  // And a compiler barrier keeps the writes ordered before a free().
  __asm__ __volatile__("" : : "r"(dest) : "memory");
  return dest;
}
