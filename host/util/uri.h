#ifndef HOST_UTIL_URI_H
#define HOST_UTIL_URI_H

// Absolute URIs as storage systems report locations
// ("hdfs://cluster1/warehouse/sales.db"): scheme, authority, path, query and
// fragment, split by the generic syntax of RFC 3986. Text with blanks or
// control characters, without a scheme, or with a malformed percent escape
// (or %00) does not parse.

#include <string>

// `text` with each %XX escape decoded into `out`. False, `out` untouched,
// for a truncated or non-hexadecimal escape and for %00 (no name holds a
// NUL).
bool percent_decode(const std::string& text, std::string& out);

class URI {
public:
  const std::string& scheme() const { return scheme_; }
  const std::string& authority() const { return authority_; }
  const std::string& query() const { return query_; }
  const std::string& fragment() const { return fragment_; }

  // The path part; with `decode` its percent escapes are decoded
  // ("/a%20b" gives "/a b").
  std::string path(bool decode) const;

private:
  friend class URI_Parser;
  std::string scheme_;
  std::string authority_;
  std::string path_;
  std::string query_;
  std::string fragment_;
};

class URI_Parser {
public:
  // False, `uri` untouched, when `text` is no absolute URI.
  static bool parse(const std::string& text, URI& uri);
};

#endif
