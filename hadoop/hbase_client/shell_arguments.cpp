#include "hadoop/hbase_client/shell_arguments.h"

#include <algorithm>
#include <cctype>

#include <boost/regex.hpp>

namespace hbase {
namespace shell {

namespace {

// Compiled on first use, not when the module is loaded: every servant call
// loads it, and few run an HBase tool.
const boost::regex& re_namespace_name_arg()
{
  static const boost::regex re(R"([A-Za-z0-9_]{1,128})");
  return re;
}
const boost::regex& re_table_name_arg()
{
  static const boost::regex re(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,254})");
  return re;
}
const boost::regex& re_server_name_arg()
{
  static const boost::regex re(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,252},\d{1,5},\d{1,19})");
  return re;
}
const boost::regex& re_property_key_arg()
{
  static const boost::regex re(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,254})");
  return re;
}
const boost::regex& re_secret_key_arg()
{
  static const boost::regex re(R"(.*(password|passwd|secret|token|credential|\.key$).*)", boost::regex::icase);
  return re;
}
const boost::regex& re_tool_path_arg()
{
  // scheme://authority/path (any Hadoop filesystem: hdfs, viewfs, ...; the
  // authority may be empty, as in hdfs:///p), or a bare absolute path. No
  // blanks and no control characters anywhere.
  static const boost::regex re(R"(([A-Za-z][A-Za-z0-9+.-]*://[A-Za-z0-9_.-]*(:\d{1,5})?)?/[^\s\x00-\x1f\x7f]*)");
  return re;
}
const boost::regex& re_dot_segment_arg()
{
  static const boost::regex re(R"((^|/)\.{1,2}(/|$))");
  return re;
}
const boost::regex& re_account_name_arg()
{
  static const boost::regex re(R"([^-\s\x00-\x1f\x7f][^\s\x00-\x1f\x7f]{0,255})");
  return re;
}
const boost::regex& re_framework_name_arg()
{
  static const boost::regex re(R"([A-Za-z0-9_-]{1,64})");
  return re;
}

}  // namespace

bool is_namespace_name(const std::string& name)
{
  return name.empty() || boost::regex_match(name, re_namespace_name_arg());
}

bool is_target_namespace(const std::string& name) { return is_namespace_name(name) && name != "hbase"; }

bool is_table_name(const std::string& name) { return boost::regex_match(name, re_table_name_arg()); }

bool is_server_name(const std::string& name) { return boost::regex_match(name, re_server_name_arg()); }

bool is_property_key(const std::string& key) { return boost::regex_match(key, re_property_key_arg()); }

bool is_secret_property(const std::string& key) { return boost::regex_match(key, re_secret_key_arg()); }

bool is_tool_path(const std::string& path)
{
  if (!boost::regex_match(path, re_tool_path_arg()))
    return false;
  // Dot segments count in the path part only: after a URI's authority.
  std::string::size_type const start = path[0] == '/' ? 0 : path.find('/', path.find("://") + 3);
  return !boost::regex_search(path.begin() + start, path.end(), re_dot_segment_arg());
}

bool is_account_name(const std::string& name) { return boost::regex_match(name, re_account_name_arg()); }

bool is_framework_name(const std::string& name) { return boost::regex_match(name, re_framework_name_arg()); }

std::string ruby_quote(const std::string& text)
{
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "'";
}

std::string table_ref(const std::string& hbase_namespace, const std::string& table)
{
  return hbase_namespace.empty() ? table : hbase_namespace + ":" + table;
}

std::string printable(const std::string& text)
{
  std::string out = text;
  std::replace_if(out.begin(), out.end(), [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; },
                  '?');
  return out;
}

}  // namespace shell
}  // namespace hbase
