#include "hadoop/hbase_client/shell_arguments.h"

#include <algorithm>
#include <cctype>

#include <boost/regex.hpp>

namespace hbase {
namespace shell {

namespace {

const boost::regex RE_NAMESPACE_NAME(R"([A-Za-z0-9_]{1,128})");
const boost::regex RE_TABLE_NAME(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,254})");
const boost::regex RE_SERVER_NAME(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,252},\d{1,5},\d{1,19})");
const boost::regex RE_PROPERTY_KEY(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,254})");
const boost::regex RE_SECRET_KEY(R"(.*(password|passwd|secret|token|credential|\.key$).*)", boost::regex::icase);
const boost::regex RE_TOOL_PATH(R"((hdfs://[A-Za-z0-9_.-]+(:\d{1,5})?)?/[^\x00-\x1f\x7f]*)");
const boost::regex RE_DOT_SEGMENT(R"((^|/)\.{1,2}(/|$))");
const boost::regex RE_FRAMEWORK_NAME(R"([A-Za-z0-9_-]{1,64})");

}  // namespace

bool is_namespace_name(const std::string& name)
{
  return name.empty() || boost::regex_match(name, RE_NAMESPACE_NAME);
}

bool is_table_name(const std::string& name) { return boost::regex_match(name, RE_TABLE_NAME); }

bool is_server_name(const std::string& name) { return boost::regex_match(name, RE_SERVER_NAME); }

bool is_property_key(const std::string& key) { return boost::regex_match(key, RE_PROPERTY_KEY); }

bool is_secret_property(const std::string& key) { return boost::regex_match(key, RE_SECRET_KEY); }

bool is_tool_path(const std::string& path)
{
  if (!boost::regex_match(path, RE_TOOL_PATH))
    return false;
  std::string::size_type const start = path.compare(0, 7, "hdfs://") == 0 ? path.find('/', 7) : 0;
  return !boost::regex_search(path.begin() + start, path.end(), RE_DOT_SEGMENT);
}

bool is_framework_name(const std::string& name) { return boost::regex_match(name, RE_FRAMEWORK_NAME); }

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
