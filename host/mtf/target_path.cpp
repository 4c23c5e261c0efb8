/*
 * components splits a path and rejects ".", ".." and NUL, and normalize_location and
 * confine_target rest on it. join_target glues a location to a stored path, and parent_of splits
 * off the directory part. confine_target rebuilds the accepted path from its components, which
 * collapses doubled separators.
 */
#include "host/mtf/target_path.h"

#include <vector>

namespace MTF {

namespace {

// Components of a path, empty ones dropped; false when one is "." or "..",
// or when the path holds a NUL (the system would see only what precedes it).
bool components(const std::string& path, std::vector<std::string>& out)
{
  out.clear();
  if (path.find('\0') != std::string::npos)
    return false;
  std::size_t start = 0;
  // The <= lets the part after the last slash be read; an empty path ends after one pass with no
  // parts.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    if (end > start) {
      std::string part = path.substr(start, end - start);
      if (part == "." || part == "..")
        return false;
      out.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string without_trailing_separators(const std::string& path)
{
  std::string out = path;
  // Stopping at one character turns "/" and "//" into "/" rather than into an empty string.
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

bool normalize_location(const std::string& location, std::string& out)
{
  std::vector<std::string> parts;
  if (!components(location, parts))
    return false;
  out = without_trailing_separators(location);
  return true;
}

std::string join_target(const std::string& location, const std::string& stored)
{
  if (location.empty())
    return stored;
  std::string out = location;
  if (out.back() == '/')
    out.pop_back();
  // For example, "/r/" with "a/b" gives "/r/a/b", and "/r" with "/a" gives "/r/a".
  if (stored.empty() || stored[0] != '/')
    out.push_back('/');
  out += stored;
  return out;
}

bool confine_target(const std::string& location, std::string& path)
{
  std::vector<std::string> loc;
  std::vector<std::string> parts;
  // Components are compared whole, so location "/r" does not admit "/rx/a"; a path with fewer
  // components than the location is refused.
  if (!components(location, loc) || !components(path, parts) || parts.size() < loc.size())
    return false;
  for (std::size_t i = 0; i < loc.size(); ++i)
    if (loc[i] != parts[i])
      return false;
  bool absolute = !path.empty() && path[0] == '/';
  if (absolute != (location.empty() || location[0] == '/') && !location.empty())
    return false;
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      out.push_back('/');
    out += parts[i];
  }
  // An empty result comes only from a relative path with no components.
  if (out.empty())
    return false;
  path.swap(out);
  return true;
}

std::string parent_of(const std::string& path)
{
  std::size_t pos = path.rfind('/');
  if (pos == std::string::npos)
    return std::string();
  // For example, "/x" gives "/", "a/b" gives "a" and "x" gives "".
  if (pos == 0)
    return "/";
  return path.substr(0, pos);
}

}  // namespace MTF
