#ifndef HOST_UTIL_PATH_NORMALIZE_H
#define HOST_UTIL_PATH_NORMALIZE_H

#include <cstddef>

// Lexical, in-place normalisation of the `len` characters at `path` with the
// separator `sep`; the file system is not consulted. Repeated separators
// collapse, "." components go, ".." removes the component before it and a
// trailing separator is dropped. Returns the new length (never more than
// `len`; the text is NUL-terminated there when it got shorter).
//
//   "/"          -> "/"           "/a//b/./c/" -> "/a/b/c"
//   "/a/.."      -> "/"           "a/../b"     -> "b"
//   "a/.."       -> "."           "../a/../b"  -> "../b"  (a relative path
//   ""           -> ""  (0)        keeps the ".." it cannot resolve)
//
// An absolute path that climbs above the root ("/..", "/a/../..") cannot be
// normalised: -1 with errno EINVAL, and the text is left untouched. So is a
// null path or a length beyond what an int can return.
int path_normalize(char* path, std::size_t len, char sep);

#endif
