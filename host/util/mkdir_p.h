#ifndef HOST_UTIL_MKDIR_P_H
#define HOST_UTIL_MKDIR_P_H

#include <sys/types.h>

#include <functional>
#include <string>

// Called with each directory that mkdir_p created, parents first.
using Mkdir_Callback = std::function<void(const char* dir)>;

// Creates `path` and every missing parent with `mode` (less the umask).
// 0 when the directory exists afterwards; -1 with errno otherwise (EINVAL for
// an empty path, ENOTDIR when a component exists but is no directory, or
// mkdir's own errno). The path is used as given: build it with Path_Conf or
// lumo::Path_T so the product roots are mapped.
int mkdir_p(const char* path, mode_t mode, const Mkdir_Callback& created = nullptr);

inline int mkdir_p(const std::string& path, mode_t mode, const Mkdir_Callback& created = nullptr)
{
  return mkdir_p(path.c_str(), mode, created);
}

#endif
