#ifndef HOST_HTTP_URI_H
#define HOST_HTTP_URI_H

// A URI taken apart: scheme, authority (host and port), path, query and
// fragment, the path kept percent-encoded as it was written.
//
//   URI uri;
//   URI_Parser().parse("hdfs://nn:8020/warehouse/db%201", uri);
//   uri.scheme();       // "hdfs"
//   uri.path(true);     // "/warehouse/db 1"
//
// Text without "://" is a path alone (scheme and authority empty).

#include <string>
#include <vector>

class URI {
public:
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  // 0 when the authority names no port.
  unsigned port() const { return port_; }
  const std::string& query() const { return query_; }
  const std::string& fragment() const { return fragment_; }

  // The path: with `decoded` true %XX sequences are decoded, else as
  // written.
  std::string path(bool decoded) const;

  // Replaces the path by `text`, which with `encoded` true is read as
  // percent-encoded (false, path unchanged, for a broken %XX sequence or an
  // encoded NUL) and otherwise taken as it is (encoded where needed).
  bool path(const std::string& text, bool encoded);

  // The path's segments between '/' separators, empty ones skipped (so a
  // leading or doubled '/' yields no empty segment); with `encoded` false
  // each is decoded. `out` is replaced; false only for a path that cannot
  // be decoded.
  bool path_segments(std::vector<std::string>& out, bool encoded) const;

private:
  friend class URI_Parser;

  std::string scheme_;
  std::string host_;
  unsigned port_ = 0;
  std::string path_;  // percent-encoded
  std::string query_;
  std::string fragment_;
};

class URI_Parser {
public:
  // False, `uri` untouched, for empty text, a scheme that is not letters,
  // digits, '+', '-' and '.' starting with a letter, a port that is not a
  // number up to 65535, or a path with a broken %XX sequence.
  bool parse(const std::string& text, URI& uri) const;
};

#endif
