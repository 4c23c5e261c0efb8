/*
 * Reads environment variables as owned strings and expands shell-style references in text. The
 * expansion scans left to right and copies unchanged every character that does not begin a
 * complete reference.
 */
#include "host/util/env.h"

#include <cctype>
#include <cstdlib>

std::string get_env_r(const char* name)
{
  if (name == nullptr)
    return std::string();
  const char* value = std::getenv(name);
  // Returning a copy keeps the result valid even if the environment changes later.
  return value != nullptr ? std::string(value) : std::string();
}

namespace {

bool is_name_start(char c)
{
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool is_name_char(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Length of the name starting at p (0 when none starts there).
std::size_t name_length(const char* p)
{
  if (!is_name_start(*p))
    return 0;
  std::size_t n = 1;
  while (is_name_char(p[n]))
    ++n;
  return n;
}

}  // namespace

std::string expand_env_vars(const char* text)
{
  std::string out;
  if (text == nullptr)
    return out;
  const char* p = text;
  while (*p != '\0') {
    if (*p == '$') {
      // For "${HOME}x" the name is "HOME" (4 characters) and name[4] is '}', so scanning resumes
      // at 'x'. For "${HOME", '$' is copied and scanning goes on at '{', so the text stays as
      // written.
      bool const braced = p[1] == '{';
      const char* name = p + (braced ? 2 : 1);
      std::size_t const n = name_length(name);
      if (n > 0 && (!braced || name[n] == '}')) {
        out += get_env_r(std::string(name, n));
        p = name + n + (braced ? 1 : 0);
        continue;
      }
    }
    out.push_back(*p++);
  }
  return out;
}
