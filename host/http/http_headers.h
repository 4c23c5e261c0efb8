#ifndef HOST_HTTP_HTTP_HEADERS_H
#define HOST_HTTP_HTTP_HEADERS_H

// HTTP header ids of the host's header table and the header set that
// requests and responses carry. Names compare case-insensitively; a set holds
// one value per name (repeated response headers are joined with ", ", which
// HTTP treats as the same thing).

#include <string>
#include <utility>
#include <vector>

enum HTTP_HEAD_ID {
  HTTP_HEAD_ACCEPT = 0,
  HTTP_HEAD_ACCEPT_CHARSET = 1,
  HTTP_HEAD_ACCEPT_ENCODING = 2,
  HTTP_HEAD_ACCEPT_LANGUAGE = 3,
  HTTP_HEAD_ACCEPT_RANGES = 4,
  HTTP_HEAD_AGE = 5,
  HTTP_HEAD_ALLOW = 6,
  HTTP_HEAD_AUTHORIZATION = 7,
  HTTP_HEAD_CONNECTION = 8,
  HTTP_HEAD_CONTENT_DISPOSITION = 9,
  HTTP_HEAD_CONTENT_ENCODING = 10,
  HTTP_HEAD_CONTENT_LANGUAGE = 11,
  HTTP_HEAD_CONTENT_LENGTH = 12,
  HTTP_HEAD_CONTENT_LOCATION = 13,
  HTTP_HEAD_CONTENT_MD5 = 14,
  HTTP_HEAD_CONTENT_RANGE = 15,
  HTTP_HEAD_CONTENT_TYPE = 16,
  HTTP_HEAD_COOKIE = 17,
  HTTP_HEAD_DATE = 18,
  HTTP_HEAD_ETAG = 19,
  HTTP_HEAD_EXPECT = 20,
  HTTP_HEAD_EXPIRES = 21,
  HTTP_HEAD_FROM = 22,
  HTTP_HEAD_HOST = 23,
  HTTP_HEAD_IF_MATCH = 24,
  HTTP_HEAD_IF_MODIFIED_SINCE = 25,
  HTTP_HEAD_IF_NONE_MATCH = 26,
  HTTP_HEAD_IF_RANGE = 27,
  HTTP_HEAD_IF_UNMODIFIED_SINCE = 28,
  HTTP_HEAD_LAST_MODIFIED = 29,
  HTTP_HEAD_LOCATION = 30,
  HTTP_HEAD_MAX_FORWARDS = 31,
  HTTP_HEAD_PRAGMA = 32,
  HTTP_HEAD_PROXY_AUTHENTICATE = 33,
  HTTP_HEAD_PROXY_AUTHORIZATION = 34,
  HTTP_HEAD_RANGE = 35,
  HTTP_HEAD_REFERER = 36,
  HTTP_HEAD_RETRY_AFTER = 37,
  HTTP_HEAD_SERVER = 38,
  HTTP_HEAD_SET_COOKIE = 39,
  HTTP_HEAD_TE = 40,
  HTTP_HEAD_TRANSFER_ENCODING = 41,
  HTTP_HEAD_UPGRADE = 42,
  HTTP_HEAD_USER_AGENT = 43,
  HTTP_HEAD_VARY = 44,
  HTTP_HEAD_VIA = 45,
  HTTP_HEAD_WARNING = 46,
  HTTP_HEAD_WWW_AUTHENTICATE = 47,
  HTTP_HEAD_CACHE_CONTROL = 48,
  HTTP_HEAD_X_ACCESS_KEY = 49,
  HTTP_HEAD_X_BACKUPD_LOCAL_AUTH = 50,
  HTTP_HEAD_MAX = 51
};

// The header name of an id: canonical spelling for flags 0, lower case for
// flags 1; NULL for an id outside the table.
const char* http_head_string(int id, int flags);

// The id of a header name (any case), or -1 when the table has no such name.
int http_head_id(const char* name, std::size_t len);

class HTTP_Headers {
public:
  // Sets the header of `id`; `value` NULL removes it. With `replace` false an
  // existing value is extended (", " then the new value). False for an id
  // outside the table.
  bool put(int id, const char* value, bool replace = true);
  // The same by name, for headers outside the table.
  void put(const std::string& name, const char* value, bool replace = true);

  // The value, or NULL when absent (or the id is unknown).
  const char* get(int id) const;
  const char* get(const std::string& name) const;

  bool empty() const { return fields_.empty(); }
  void clear() { fields_.clear(); }
  // Name and value pairs in the order they were first set.
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
  std::vector<std::pair<std::string, std::string>>::iterator find(const std::string& name);
  std::vector<std::pair<std::string, std::string>>::const_iterator find(const std::string& name) const;

  std::vector<std::pair<std::string, std::string>> fields_;
};

#endif
