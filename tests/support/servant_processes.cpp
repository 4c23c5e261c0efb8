/*
 * Finds servant processes by scanning every /proc entry for processes whose command name is
 * "starter" and whose environment holds exactly the assignment of the product root variable to
 * `root`.
 */
#include "tests/support/servant_processes.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace test_support {

namespace {

std::string read_all(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be read yields an empty string, so a process that exits mid-scan, or whose
  // files are unreadable, does not match.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has_variable(const std::string& environ, const std::string& assignment)
{
  std::size_t from = 0;
  // The environ file holds NUL-separated entries; each entry is compared whole, so "…=/a" does not
  // match a root of "/ab".
  for (std::size_t end; (end = environ.find('\0', from)) != std::string::npos; from = end + 1)
    if (environ.compare(from, end - from, assignment) == 0)
      return true;
  return false;
}

}  // namespace

std::vector<pid_t> servants_of(const std::string& root)
{
  std::vector<pid_t> found;
  std::string const marker = "VANTREL3_ROOT=" + root;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr)
    return found;
  while (const dirent* e = ::readdir(proc)) {
    pid_t const pid = static_cast<pid_t>(std::atoi(e->d_name));
    std::string const dir = std::string("/proc/") + e->d_name;
    // comm ends with a newline, hence "starter\n"; names that are not numeric parse to pid 0 and
    // are skipped.
    if (pid > 0 && read_all(dir + "/comm") == "starter\n" && has_variable(read_all(dir + "/environ"), marker))
      found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

}  // namespace test_support
