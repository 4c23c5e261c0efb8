#ifndef LUMO_IS_REGULAR_FILE_H
#define LUMO_IS_REGULAR_FILE_H

#include <sys/stat.h>

// True exactly when the path names an existing regular file (symbolic links
// followed).
inline bool is_regular_file(const char* path)
{
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0)
    return false;
  return (st.st_mode & S_IFMT) == S_IFREG;
}

#endif
