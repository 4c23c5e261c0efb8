#ifndef HOST_UTIL_PATH_JOIN_H
#define HOST_UTIL_PATH_JOIN_H

#include <string>

// Appends `part` to `path` with exactly one `sep` between them: trailing
// separators of `path` and leading ones of `part` collapse into one. An empty
// `part` (or a null one) changes nothing; into an empty `path` the part is
// copied as it is.
void path_join(std::string& path, const char* part, char sep);

#endif
