/*
 * Builds the file filter of a backup. make_filter refuses any empty pattern, then copies both
 * pattern lists into a Pattern_Filter. Its accept tests the exclusions first, so an excluded entry
 * is dropped even when it also matches an inclusion pattern.
 */
#include "host/file_backup/make_filter.h"

#include <fnmatch.h>

#include <ace/Log_Msg.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace file_backup {

namespace {

class Pattern_Filter : public MTF::IFilter {
public:
  Pattern_Filter(const std::vector<std::string>& exclusion,
                 const std::vector<std::string>& inclusion)
    : exclusion_(exclusion), inclusion_(inclusion)
  {
  }

  bool accept(const char* path, bool is_dir) const override
  {
    if (matches_any(exclusion_, path))
      return false;
    // Directories that are not excluded always pass, so the walk can still reach included files
    // below them; an empty inclusion list takes every file.
    return is_dir || inclusion_.empty() || matches_any(inclusion_, path);
  }

private:
  static bool matches(const std::string& pattern, const char* path)
  {
    const char* subject = path;
    if (pattern.find('/') == std::string::npos) {
      const char* slash = std::strrchr(path, '/');
      if (slash != nullptr)
        subject = slash + 1;
    }
    return ::fnmatch(pattern.c_str(), subject, 0) == 0;
  }

  static bool matches_any(const std::vector<std::string>& patterns, const char* path)
  {
    for (const std::string& p : patterns)
      if (matches(p, path))
        return true;
    return false;
  }

  std::vector<std::string> exclusion_;
  std::vector<std::string> inclusion_;
};

bool has_empty(const std::vector<std::string>& patterns)
{
  for (const std::string& p : patterns)
    if (p.empty())
      return true;
  return false;
}

}  // namespace

bool make_filter(const std::vector<std::string>& exclusion,
                 const std::vector<std::string>& inclusion,
                 std::unique_ptr<MTF::IFilter>& filter)
{
  if (has_empty(exclusion) || has_empty(inclusion)) {
    ACE_ERROR((LM_ERROR, "An empty file filter pattern matches nothing; refused.\n"));
    return false;
  }
  // Uses nothrow new, so an allocation failure returns false with errno set to ENOMEM instead of
  // throwing, and `filter` keeps its old value.
  MTF::IFilter* f = new (std::nothrow) Pattern_Filter(exclusion, inclusion);
  if (f == nullptr) {
    errno = ENOMEM;
    return false;
  }
  filter.reset(f);
  return true;
}

}  // namespace file_backup
