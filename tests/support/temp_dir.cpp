/*
 * mkdtemp creates a uniquely named directory from a pattern under TMPDIR (an empty value counts as
 * unset) or /tmp. The destructor removes the whole tree with nftw.
 */
#include "tests/support/temp_dir.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace {

// Errors from std::remove are ignored, and returning 0 keeps the walk going over the rest of the
// tree.
int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
  std::remove(path);
  return 0;
}

}  // namespace

Temp_Dir::Temp_Dir()
{
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/test.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = buf.data();
}

Temp_Dir::~Temp_Dir()
{
  // Depth first, without following symbolic links.
  ::nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace test_support
