#ifndef LUMO_PATH_APPEND_SEP_H
#define LUMO_PATH_APPEND_SEP_H

#include <string>

// Appends `sep` unless the text is empty or already ends with it.
inline std::string& path_append_sep(std::string& path, char sep)
{
  if (!path.empty() && path.back() != sep)
    path.push_back(sep);
  return path;
}

// path_append_sep applied to `path` itself, and a copy of the result.
inline std::string path_append_sep_copy(std::string& path, char sep)
{
  return path_append_sep(path, sep);
}

#endif
