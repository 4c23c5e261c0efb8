#include "host/util/path_normalize.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

struct Component {
  std::size_t begin;
  std::size_t len;
};

bool is_dot(const char* p, const Component& c)
{
  return c.len == 1 && p[c.begin] == '.';
}

bool is_dot_dot(const char* p, const Component& c)
{
  return c.len == 2 && p[c.begin] == '.' && p[c.begin + 1] == '.';
}

}  // namespace

int path_normalize(char* path, std::size_t len, char sep)
{
  if (path == nullptr || len > static_cast<std::size_t>(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  if (len == 0)
    return 0;

  bool const absolute = path[0] == sep;

  // First pass: decide the kept components without writing anything, so a
  // path that cannot be normalised is left as it was.
  std::vector<Component> kept;
  std::size_t i = 0;
  while (i < len) {
    while (i < len && path[i] == sep)
      ++i;
    std::size_t const begin = i;
    while (i < len && path[i] != sep)
      ++i;
    Component const c{begin, i - begin};
    if (c.len == 0 || is_dot(path, c))
      continue;
    if (is_dot_dot(path, c)) {
      if (!kept.empty() && !is_dot_dot(path, kept.back())) {
        kept.pop_back();
        continue;
      }
      if (absolute) {
        errno = EINVAL;
        return -1;
      }
    }
    kept.push_back(c);
  }

  // Second pass: components only move left, so copying in order is safe.
  std::size_t out = 0;
  if (absolute)
    path[out++] = sep;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k > 0)
      path[out++] = sep;
    std::memmove(path + out, path + kept[k].begin, kept[k].len);
    out += kept[k].len;
  }
  if (out == 0)
    path[out++] = '.';
  if (out < len)
    path[out] = '\0';
  return static_cast<int>(out);
}
