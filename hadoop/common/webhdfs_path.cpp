/*
 * Checks HDFS paths and snapshot names, and turns an accepted path into a percent-encoded URI
 * under /webhdfs/v1. webhdfs_uri runs the same check that is_acceptable_hdfs_path exposes.
 */
#include "hadoop/common/webhdfs_path.h"

#include <iterator>

#include "lumo/http_helpers.h"
#include "lumo/path.h"

namespace {

const char* const WEBHDFS_PREFIX = "/webhdfs/v1";

bool has_control_break(const std::string& text)
{
  // The length 3 keeps the NUL in the set; built from the bare literal, the set would end before
  // it.
  return text.find_first_of(std::string("\0\r\n", 3)) != std::string::npos;
}

bool is_dot_component(const std::string& path, std::string::size_type begin, std::string::size_type end)
{
  std::string::size_type const len = end - begin;
  return (len == 1 && path[begin] == '.') || (len == 2 && path[begin] == '.' && path[begin + 1] == '.');
}

bool has_dot_component(const std::string& path)
{
  std::string::size_type begin = 0;
  // Using <= also visits the part after a trailing '/'. Empty parts pass, so "/a/../b" fails on
  // ".." while "/a//b/" is accepted.
  while (begin <= path.size()) {
    std::string::size_type end = path.find('/', begin);
    if (end == std::string::npos)
      end = path.size();
    if (is_dot_component(path, begin, end))
      return true;
    begin = end + 1;
  }
  return false;
}

}  // namespace

bool is_acceptable_hdfs_path(const std::string& path)
{
  return !path.empty() && !has_control_break(path) && !has_dot_component(path);
}

bool is_acceptable_snapshot_name(const std::string& name)
{
  return !name.empty() && !has_control_break(name);
}

bool webhdfs_uri(const std::string& path, std::string& uri)
{
  if (!is_acceptable_hdfs_path(path))
    return false;
  // '/' separates the components and passes; inside a component everything
  // but the unreserved characters is encoded (a space as %20, not '+').
  std::string encoded;
  http_encode_string_i(path.c_str(), HUT_FLAG_UPPERCASE, std::back_inserter(encoded));
  uri = lumo::Path(WEBHDFS_PREFIX, encoded, '/').str();
  return true;
}
