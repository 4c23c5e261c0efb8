#ifndef LUMO_PATH_NORMALIZE_H
#define LUMO_PATH_NORMALIZE_H

#include <string>

#include "host/util/path_normalize.h"

// Normalises `path` in place with the host's normaliser and cuts it to the
// length that returns. Negative, with `path` unchanged, when the path cannot
// be normalised (an absolute path that climbs above its root).
inline int path_normalize(std::string& path, char sep)
{
  if (path.empty())
    return 0;
  int n = path_normalize(&path[0], path.size(), sep);
  if (n >= 0)
    path.resize(static_cast<std::size_t>(n));
  return n;
}

#endif
