/*
 * Splits absolute URI text into scheme, authority, path, query and fragment, and converts percent
 * escapes. URI_Parser::parse checks the whole text with well_formed, then cuts the parts from the
 * end inward into a fresh URI that is copied out only on success. The path is stored encoded, and
 * the path accessors convert it through percent_decode.
 */
#include "host/util/uri.h"

#include <cctype>

#include "host/util/hex_digit.h"

namespace {

// No blank or control character, and escapes that decode.
bool well_formed(const std::string& text)
{
  for (char c : text) {
    unsigned char const u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f)
      return false;
  }
  std::string decoded;
  return percent_decode(text, decoded);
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

bool percent_decode(const std::string& text, std::string& out)
{
  std::string decoded;
  decoded.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // A '%' needs two characters after it: in "ab%4", i is 2 and i + 2 reaches the size 4, so
    // decoding fails.
    if (i + 2 >= text.size())
      return false;
    int const hi = hex_digit_value(text[i + 1]);
    int const lo = hex_digit_value(text[i + 2]);
    // %00 fails because hi and lo are both zero; "%41" gives 4 * 16 + 1 = 65, which is 'A'.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
      return false;
    decoded += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Swapping only at the end leaves out unchanged on failure.
  out.swap(decoded);
  return true;
}

std::string URI::path(bool decode) const
{
  std::string decoded;
  return decode && percent_decode(path_, decoded) ? decoded : path_;
}

bool URI::path(const std::string& text, bool encoded)
{
  std::string decoded;
  // Encoded text is decoded only to validate it; the stored path keeps its escapes.
  if (encoded && !percent_decode(text, decoded))
    return false;
  if (encoded) {
    path_ = text;
    return true;
  }
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Characters that would end the path or start an escape are written as %XX; for example, '?'
    // becomes "%3F".
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7f) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  path_.swap(out);
  return true;
}

bool URI::path_segments(std::vector<std::string>& out, bool encoded) const
{
  std::vector<std::string> segments;
  std::string::size_type start = 0;
  while (start <= path_.size()) {
    std::string::size_type end = path_.find('/', start);
    if (end == std::string::npos)
      end = path_.size();
    // Empty segments from leading, doubled or trailing slashes are skipped: "/a//b/" gives "a" and
    // "b".
    if (end > start) {
      std::string segment = path_.substr(start, end - start);
      if (!encoded && !percent_decode(segment, segment))
        return false;
      segments.push_back(std::move(segment));
    }
    start = end + 1;
  }
  out.swap(segments);
  return true;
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
