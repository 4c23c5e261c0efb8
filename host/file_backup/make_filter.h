#ifndef HOST_FILE_BACKUP_MAKE_FILTER_H
#define HOST_FILE_BACKUP_MAKE_FILTER_H

// The file filter of a file backup, from shell-style patterns (fnmatch: *, ?
// and [...]). A pattern without '/' is matched against an entry's last
// component, one with '/' against its whole path ('*' then also spans '/').
// - an entry matching an exclusion pattern is left out; for a directory,
//   everything below it too;
// - when inclusion patterns are given, a file is taken only when it matches
//   one of them; directories are always walked.

#include <memory>
#include <string>
#include <vector>

#include "host/mtf/filter.h"

namespace file_backup {

// False (with a log line) for an empty pattern; `filter` is then untouched.
bool make_filter(const std::vector<std::string>& exclusion,
                 const std::vector<std::string>& inclusion,
                 std::unique_ptr<MTF::IFilter>& filter);

// The same from any other containers of strings (lists, deques).
template <typename Strings>
bool make_filter(const Strings& exclusion, const Strings& inclusion,
                 std::unique_ptr<MTF::IFilter>& filter)
{
  return make_filter(std::vector<std::string>(exclusion.begin(), exclusion.end()),
                     std::vector<std::string>(inclusion.begin(), inclusion.end()), filter);
}

}  // namespace file_backup

#endif
