#include "host/process/child_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/util/env.h"

void inherit_env(Process_Options& options, std::initializer_list<const char*> names)
{
  for (const char* name : names) {
    const char* value = ::getenv(name);
    if (value != nullptr)
      options.setenv(name, value);
  }
}

std::string absolute_path_entries(const std::string& path)
{
  std::string out;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find(':', start);
    if (end == std::string::npos)
      end = path.size();
    std::string const entry = path.substr(start, end - start);
    if (!entry.empty() && entry[0] == '/')
      out += (out.empty() ? "" : ":") + entry;
    start = end + 1;
  }
  return out;
}

std::string find_program(const std::string& name, const std::string& path)
{
  std::string const entries = absolute_path_entries(path);
  std::string::size_type start = 0;
  while (!entries.empty() && start <= entries.size()) {
    std::string::size_type end = entries.find(':', start);
    if (end == std::string::npos)
      end = entries.size();
    std::string const candidate = entries.substr(start, end - start) + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::string();
}
