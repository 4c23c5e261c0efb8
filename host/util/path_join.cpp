/*
 * Trims trailing separators off the path and leading ones off the part, then joins them with one
 * sep: "a//" + "/b" gives "a/b", and "/" + "x" gives "/x".
 */
#include "host/util/path_join.h"

void path_join(std::string& path, const char* part, char sep)
{
  if (part == nullptr || *part == '\0')
    return;
  if (path.empty()) {
    path = part;
    return;
  }
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == sep)
    --end;
  while (*part == sep)
    ++part;
  path.resize(end);
  path.push_back(sep);
  path.append(part);
}
