/*
 * Splits URI text into scheme, host, port, path, query and fragment, and converts the path between
 * its stored percent-encoded form and plain text. URI_Parser::parse takes the fragment (from the
 * first '#') and then the query (from the first '?') off the text before it looks for "://". It
 * then hands the remainder to URI::path, which checks the encoding. decode is the one check for a
 * broken %XX or an encoded NUL, used by path reads, segment splits and path writes.
 */
#include "host/http/uri.h"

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

// %XX decoded; false for a broken sequence or an encoded NUL.
bool decode(const std::string& in, std::string& out)
{
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // Both hex digits must be present: a "%4" at the end of the input gives -1 and fails, while
    // "%41" decodes to 4*16+1 = 65.
    int const hi = i + 2 < in.size() ? hex_value(in[i + 1]) : -1;
    int const lo = i + 2 < in.size() ? hex_value(in[i + 2]) : -1;
    // %00 is refused, so decoded text never holds an embedded NUL.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
      return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

// '%' and the characters that would end a path ('?', '#') encoded.
std::string encode_path(const std::string& in)
{
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : in) {
    // Only '%', '?', '#' and control bytes are escaped. Spaces and non-ASCII bytes pass through,
    // so "a b?c" becomes "a b%3Fc".
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7f) {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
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

bool parse_port(const std::string& text, unsigned& port)
{
  // More than five digits is refused before the loop, so n stays small. "65536" passes the length
  // check and then fails the range check.
  if (text.empty() || text.size() > 5)
    return false;
  unsigned long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 65535)
    return false;
  port = static_cast<unsigned>(n);
  return true;
}

}  // namespace

std::string URI::path(bool decoded) const
{
  if (!decoded)
    return path_;
  std::string out;
  // A path that will not decode is returned as written, not as an empty string.
  return decode(path_, out) ? out : path_;
}

bool URI::path(const std::string& text, bool encoded)
{
  std::string check;
  if (encoded && !decode(text, check))
    return false;
  path_ = encoded ? text : encode_path(text);
  return true;
}

bool URI::path_segments(std::vector<std::string>& out, bool encoded) const
{
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The <= gives a path ending in '/' one more pass, which finds an empty segment and skips it.
  // For example, "/a//b/" yields "a" and "b".
  while (start <= path_.size()) {
    std::size_t end = path_.find('/', start);
    if (end == std::string::npos)
      end = path_.size();
    if (end > start) {
      std::string segment = path_.substr(start, end - start);
      if (!encoded) {
        std::string plain;
        if (!decode(segment, plain))
          return false;
        segment.swap(plain);
      }
      segments.push_back(std::move(segment));
    }
    start = end + 1;
  }
  // out changes only on success; a segment that fails to decode leaves it as it was.
  out.swap(segments);
  return true;
}

bool URI_Parser::parse(const std::string& text, URI& uri) const
{
  if (text.empty())
    return false;
  URI parsed;
  std::string rest = text;
  std::size_t const hash = rest.find('#');
  if (hash != std::string::npos) {
    parsed.fragment_ = rest.substr(hash + 1);
    rest.erase(hash);
  }
  std::size_t const question = rest.find('?');
  if (question != std::string::npos) {
    parsed.query_ = rest.substr(question + 1);
    rest.erase(question);
  }
  std::size_t const sep = rest.find("://");
  if (sep != std::string::npos) {
    parsed.scheme_ = rest.substr(0, sep);
    if (!valid_scheme(parsed.scheme_))
      return false;
    std::size_t const slash = rest.find('/', sep + 3);
    std::string authority = rest.substr(sep + 3, slash == std::string::npos ? std::string::npos : slash - sep - 3);
    // Everything up to the last '@' (user information) is dropped.
    std::size_t const at = authority.rfind('@');
    if (at != std::string::npos)
      authority.erase(0, at + 1);
    std::size_t const colon = authority.rfind(':');
    // A ':' followed by ']' lies inside an IPv6 literal, not before a port. "[::1]" keeps its
    // colons, while "[::1]:8080" takes port 8080 and keeps host "[::1]".
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
      if (!parse_port(authority.substr(colon + 1), parsed.port_))
        return false;
      authority.erase(colon);
    }
    parsed.host_ = authority;
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  if (!parsed.path(rest, true))
    return false;
  // uri is written only after every check has passed.
  uri = std::move(parsed);
  return true;
}
