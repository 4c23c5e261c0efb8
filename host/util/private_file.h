#ifndef HOST_UTIL_PRIVATE_FILE_H
#define HOST_UTIL_PRIVATE_FILE_H

// Files that hold keys (host settings, this host's RSA private key) must be
// private to their owner: a regular file with no permission bits for group
// or others. Such a file is refused otherwise, with a log line that names
// the file and its mode (never its content).

#include <string>

#include "lumo/secure_allocator.h"

// True when `path` is a regular file closed to group and others. `what`
// names the file in the log line ("host settings").
bool check_private_file(const std::string& path, const char* what);

// check_private_file, then the whole content into storage that is wiped
// when released.
bool read_private_file(const std::string& path, const char* what, secure_string& content);

#endif
