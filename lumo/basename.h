#ifndef LUMO_BASENAME_H
#define LUMO_BASENAME_H

// The last component of a path: what follows the last separator within the
// first `len` characters (the whole text when there is none; empty after a
// trailing separator).

#include <cstddef>
#include <cstring>

namespace lumo {

inline const char* basename(const char* path, std::size_t len, const char* seps)
{
  const char* last = path;
  for (std::size_t i = 0; i < len; ++i)
    if (std::strchr(seps, path[i]) != nullptr && path[i] != '\0')
      last = path + i + 1;
  return last;
}

}  // namespace lumo

#endif
