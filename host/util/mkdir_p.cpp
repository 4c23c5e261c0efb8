#include "host/util/mkdir_p.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// 0 when `dir` is a directory now (made here or already there), -1 otherwise.
int make_one(const std::string& dir, mode_t mode, const Mkdir_Callback& created)
{
  if (::mkdir(dir.c_str(), mode) == 0) {
    if (created)
      created(dir.c_str());
    return 0;
  }
  int const saved = errno;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return 0;
    errno = ENOTDIR;
    return -1;
  }
  errno = saved;
  return -1;
}

}  // namespace

int mkdir_p(const char* path, mode_t mode, const Mkdir_Callback& created)
{
  if (path == nullptr || *path == '\0') {
    errno = EINVAL;
    return -1;
  }
  std::string const full(path);
  struct stat st;
  if (::stat(full.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return 0;
    errno = ENOTDIR;
    return -1;
  }
  // Walk the components left to right; each prefix ending before a '/' is a
  // parent to make (the root and repeated separators yield empty or existing
  // prefixes, which are skipped or found).
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = full.find('/', pos + 1);
    std::string const dir = full.substr(0, pos);
    if (dir.empty() || dir.back() == '/')
      continue;
    if (make_one(dir, mode, created) != 0)
      return -1;
  }
  return 0;
}
