#ifndef HOST_UTIL_SECURE_MEMSET_H
#define HOST_UTIL_SECURE_MEMSET_H

#include <cstddef>

// memset that the compiler may not drop as a dead store: used to wipe
// passwords and keys before their memory is released.
void* secure_memset(void* dest, int c, std::size_t n);

#endif
