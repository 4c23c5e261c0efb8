/*
 * Keeps HTTP header fields as name/value pairs in insertion order, looked up by name without
 * regard to case. Known headers can also be addressed by an HTTP_HEAD_ID that indexes a table of
 * canonical and lower-case names. The id forms of put and get resolve the canonical name and
 * delegate to the string forms. The string form of put adds, replaces or appends with ", ", or
 * with a null value removes the field.
 */
#include "host/http/http_headers.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace {

// name is the canonical spelling and lower is the same name in all lower case.
struct Head_Name {
  const char* name;
  const char* lower;
};

// Indexed by HTTP_HEAD_ID.
const Head_Name HEAD_NAMES[HTTP_HEAD_MAX] = {
  {"Accept", "accept"},
  {"Accept-Charset", "accept-charset"},
  {"Accept-Encoding", "accept-encoding"},
  {"Accept-Language", "accept-language"},
  {"Accept-Ranges", "accept-ranges"},
  {"Age", "age"},
  {"Allow", "allow"},
  {"Authorization", "authorization"},
  {"Connection", "connection"},
  {"Content-Disposition", "content-disposition"},
  {"Content-Encoding", "content-encoding"},
  {"Content-Language", "content-language"},
  {"Content-Length", "content-length"},
  {"Content-Location", "content-location"},
  {"Content-MD5", "content-md5"},
  {"Content-Range", "content-range"},
  {"Content-Type", "content-type"},
  {"Cookie", "cookie"},
  {"Date", "date"},
  {"ETag", "etag"},
  {"Expect", "expect"},
  {"Expires", "expires"},
  {"From", "from"},
  {"Host", "host"},
  {"If-Match", "if-match"},
  {"If-Modified-Since", "if-modified-since"},
  {"If-None-Match", "if-none-match"},
  {"If-Range", "if-range"},
  {"If-Unmodified-Since", "if-unmodified-since"},
  {"Last-Modified", "last-modified"},
  {"Location", "location"},
  {"Max-Forwards", "max-forwards"},
  {"Pragma", "pragma"},
  {"Proxy-Authenticate", "proxy-authenticate"},
  {"Proxy-Authorization", "proxy-authorization"},
  {"Range", "range"},
  {"Referer", "referer"},
  {"Retry-After", "retry-after"},
  {"Server", "server"},
  {"Set-Cookie", "set-cookie"},
  {"TE", "te"},
  {"Transfer-Encoding", "transfer-encoding"},
  {"Upgrade", "upgrade"},
  {"User-Agent", "user-agent"},
  {"Vary", "vary"},
  {"Via", "via"},
  {"Warning", "warning"},
  {"WWW-Authenticate", "www-authenticate"},
  {"Cache-Control", "cache-control"},
  {"X-Access-Key", "x-access-key"},
  {"X-Backupd-Local-Auth", "x-backupd-local-auth"},
};

// The size check is needed: strncasecmp limited to a.size() alone would report "Host" equal to
// "Hostname".
bool same_name(const std::string& a, const std::string& b)
{
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// flags 1 selects the lower-case spelling and any other value the canonical one; an id outside the
// table gives nullptr.
const char* http_head_string(int id, int flags)
{
  if (id < 0 || id >= HTTP_HEAD_MAX)
    return nullptr;
  return flags == 1 ? HEAD_NAMES[id].lower : HEAD_NAMES[id].name;
}

// Reads only `len` characters, so name need not end there. Example: ("content-length: 5", 14)
// finds Content-Length. A null or unknown name gives -1.
int http_head_id(const char* name, std::size_t len)
{
  if (name == nullptr)
    return -1;
  for (int id = 0; id < HTTP_HEAD_MAX; ++id) {
    const char* n = HEAD_NAMES[id].name;
    if (std::strlen(n) == len && ::strncasecmp(n, name, len) == 0)
      return id;
  }
  return -1;
}

// A linear scan that returns the first field of that name; put never adds a second field under an
// existing name.
std::vector<std::pair<std::string, std::string>>::iterator HTTP_Headers::find(const std::string& name)
{
  for (auto it = fields_.begin(); it != fields_.end(); ++it)
    if (same_name(it->first, name))
      return it;
  return fields_.end();
}

std::vector<std::pair<std::string, std::string>>::const_iterator HTTP_Headers::find(const std::string& name) const
{
  for (auto it = fields_.begin(); it != fields_.end(); ++it)
    if (same_name(it->first, name))
      return it;
  return fields_.end();
}

bool HTTP_Headers::put(int id, const char* value, bool replace)
{
  const char* name = http_head_string(id, 0);
  if (name == nullptr)
    return false;
  put(std::string(name), value, replace);
  return true;
}

// Example: with "gzip" stored, put(name, "deflate", false) gives "gzip, deflate". An empty stored
// value is overwritten instead, so it never becomes ", deflate".
void HTTP_Headers::put(const std::string& name, const char* value, bool replace)
{
  auto it = find(name);
  if (value == nullptr) {
    if (it != fields_.end())
      fields_.erase(it);
    return;
  }
  if (it == fields_.end()) {
    fields_.emplace_back(name, value);
  } else if (replace || it->second.empty()) {
    it->second = value;
  } else {
    it->second.append(", ").append(value);
  }
}

// An unknown id yields nullptr, the same as an absent header.
const char* HTTP_Headers::get(int id) const
{
  const char* name = http_head_string(id, 0);
  return name == nullptr ? nullptr : get(std::string(name));
}

const char* HTTP_Headers::get(const std::string& name) const
{
  auto it = find(name);
  // The pointer refers into the stored value, so it should not be kept past the next change to
  // this header set.
  return it == fields_.end() ? nullptr : it->second.c_str();
}
