#include "host/util/uri.h"

#include <cctype>

namespace {

int hex_value(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Every '%' starts two hexadecimal digits; no blank or control character.
bool well_formed(const std::string& text)
{
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    unsigned char const c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7f)
      return false;
    if (c == '%' && (i + 2 >= text.size() || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0))
      return false;
  }
  return true;
}

bool valid_scheme(const std::string& s)
{
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
    return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

}  // namespace

std::string URI::path(bool decode) const
{
  if (!decode)
    return path_;
  std::string out;
  out.reserve(path_.size());
  for (std::string::size_type i = 0; i < path_.size(); ++i) {
    if (path_[i] == '%' && i + 2 < path_.size() && hex_value(path_[i + 1]) >= 0 && hex_value(path_[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(path_[i + 1]) * 16 + hex_value(path_[i + 2]));
      i += 2;
    } else {
      out += path_[i];
    }
  }
  return out;
}

bool URI_Parser::parse(const std::string& text, URI& uri)
{
  if (!well_formed(text))
    return false;
  std::string::size_type const colon = text.find(':');
  if (colon == std::string::npos || !valid_scheme(text.substr(0, colon)))
    return false;
  URI u;
  u.scheme_ = text.substr(0, colon);
  std::string rest = text.substr(colon + 1);
  std::string::size_type const hash = rest.find('#');
  if (hash != std::string::npos) {
    u.fragment_ = rest.substr(hash + 1);
    rest.erase(hash);
  }
  std::string::size_type const question = rest.find('?');
  if (question != std::string::npos) {
    u.query_ = rest.substr(question + 1);
    rest.erase(question);
  }
  if (rest.compare(0, 2, "//") == 0) {
    std::string::size_type const slash = rest.find('/', 2);
    u.authority_ = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  u.path_ = rest;
  uri = u;
  return true;
}
