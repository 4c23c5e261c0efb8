#ifndef HOST_HTTP_HTTP_REQUEST_H
#define HOST_HTTP_HTTP_REQUEST_H

// One HTTP request as the REST clients send it: method, URI (a path on the
// client's server, or an absolute http/https URL), the query string built
// separately, and extra headers.

#include <string>

#include "host/http/http_headers.h"

enum HTTP_METHOD {
  HTTP_METHOD_UNKNOWN = 0,
  HTTP_METHOD_CONNECT = 1,
  HTTP_METHOD_DELETE = 2,
  HTTP_METHOD_GET = 3,
  HTTP_METHOD_HEAD = 4,
  HTTP_METHOD_MKCOL = 5,
  HTTP_METHOD_MOVE = 6,
  HTTP_METHOD_OPTIONS = 7,
  HTTP_METHOD_PATCH = 8,
  HTTP_METHOD_POST = 9,
  HTTP_METHOD_PUT = 10,
  HTTP_METHOD_TRACE = 11,
  HTTP_METHOD_MAX = 12
};

// "GET", "PUT", ...; NULL for an unknown code.
const char* http_method_string(int method);

class HTTP_Request {
public:
  // `keep_alive` false asks the server to close the connection after the
  // answer (the client then opens a new one for the next request).
  HTTP_Request(int method, const char* uri, bool keep_alive = true);

  int method() const { return method_; }
  void method(int m) { method_ = m; }

  const std::string& uri() const { return uri_; }
  void uri(const char* u) { uri_ = u != nullptr ? u : ""; }
  void uri(std::string u) { uri_ = std::move(u); }

  // The query without the leading '?': pairs joined by '&', already encoded.
  std::string& query_string_buffer() { return query_; }
  const std::string& query_string_buffer() const { return query_; }

  bool keep_alive() const { return keep_alive_; }

  HTTP_Headers& headers() { return headers_; }
  const HTTP_Headers& headers() const { return headers_; }

  // The request target with its query: uri, then '?' (or '&' when the uri
  // already has a query) and the query string when there is one.
  std::string target() const;

private:
  int method_;
  std::string uri_;
  std::string query_;
  bool keep_alive_;
  HTTP_Headers headers_;
};

#endif
