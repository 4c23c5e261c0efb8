#ifndef HOST_MTF_TARGET_PATH_H
#define HOST_MTF_TARGET_PATH_H

// Where a restored entry goes: the target location joined with the path the
// entry was backed up under, then rewritten by the path converters. Whatever
// the set or the converters say, a target path has no "." or ".." component
// nor a NUL byte, and lies under the target location.

#include <string>

namespace MTF {

// The location without trailing separators; false for one with a "." or
// ".." component or a NUL byte.
bool normalize_location(const std::string& location, std::string& out);

// The path without trailing separators ("/" stays "/").
std::string without_trailing_separators(const std::string& path);

// location + stored path, with one separator between them.
std::string join_target(const std::string& location, const std::string& stored);

// True when `path` has no "." or ".." component nor a NUL byte, and its
// components begin with those of `location`. Repeated separators are
// collapsed in `path`.
bool confine_target(const std::string& location, std::string& path);

// The directory part of a path ("" for a path without one, "/" for "/x").
std::string parent_of(const std::string& path);

}  // namespace MTF

#endif
