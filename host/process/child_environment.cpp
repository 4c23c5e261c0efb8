/*
 * Builds a child's environment and command from this process: copies environ into Process_Options,
 * filters PATH to absolute entries, checks option values, and searches the filtered PATH for a
 * program.
 */
#include "host/process/child_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "host/krb5/krb5_env.h"
#include "host/util/env.h"

extern char** environ;

void inherit_environment(Process_Options& options)
{
  std::lock_guard<std::recursive_mutex> const lock(krb5_env_mutex());
  // Entries without '=', or starting with it, have no usable name and are skipped.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* const eq = std::strchr(*e, '=');
    if (eq != nullptr && eq != *e)
      options.setenv(std::string(*e, static_cast<std::size_t>(eq - *e)), eq + 1);
  }
}

std::string absolute_path_entries(const std::string& path)
{
  std::string out;
  std::string::size_type start = 0;
  // The <= also visits the empty entry after a trailing ':'. For example, "/bin::.:/usr/bin:"
  // gives "/bin:/usr/bin".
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

bool is_plain_option_value(const std::string& value)
{
  if (value.empty() || value[0] == '-')
    return false;
  for (char c : value) {
    unsigned char const u = static_cast<unsigned char>(c);
    // Space, the control bytes below it and DEL are refused, while bytes above 0x7f pass.
    if (u <= 0x20 || u == 0x7f)
      return false;
  }
  return true;
}

std::string find_program(const std::string& name, const std::string& path)
{
  std::string const entries = absolute_path_entries(path);
  std::string::size_type start = 0;
  // An empty filtered PATH searches nothing, so a program is never found relative to the working
  // directory.
  while (!entries.empty() && start <= entries.size()) {
    std::string::size_type end = entries.find(':', start);
    if (end == std::string::npos)
      end = entries.size();
    std::string const candidate = entries.substr(start, end - start) + "/" + name;
    struct stat st;
    // stat follows links, so a link to an executable file is accepted; access checks execute
    // permission for the process's real IDs.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::string();
}
