#ifndef HOST_HTTP_HTTP_BASE_H
#define HOST_HTTP_HTTP_BASE_H

// The HTTP meaning of a response record's header accessors, over the header
// set of its base: Content-Length, Content-Type, Connection (keep-alive with
// the version's default) and chunked Transfer-Encoding.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/http/http_headers.h"

// True when the comma-separated header value lists `token` (any case,
// blanks around list items ignored).
inline bool http_header_has_token(const char* value, const char* token)
{
  if (value == nullptr)
    return false;
  std::size_t const token_len = std::strlen(token);
  const char* p = value;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t' || *p == ',')
      ++p;
    const char* start = p;
    while (*p != '\0' && *p != ',')
      ++p;
    const char* end = p;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
      --end;
    if (static_cast<std::size_t>(end - start) == token_len && ::strncasecmp(start, token, token_len) == 0)
      return true;
  }
  return false;
}

template <class BASE>
class HTTP_Base : public BASE {
public:
  HTTP_Base() : minor_version_(1) {}

  int minor_version() const { return minor_version_; }
  void minor_version(int v) { minor_version_ = v; }

  ACE_UINT64 content_length() const override
  {
    const char* v = this->headers_.get(HTTP_HEAD_CONTENT_LENGTH);
    if (v == nullptr)
      return 0;
    return std::strtoull(v, nullptr, 10);
  }

  void content_length(ACE_UINT64 n) override
  {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(n));
    this->headers_.put(HTTP_HEAD_CONTENT_LENGTH, buf, true);
  }

  const char* content_type() const override { return this->headers_.get(HTTP_HEAD_CONTENT_TYPE); }

  void content_type(const char* type) override { this->headers_.put(HTTP_HEAD_CONTENT_TYPE, type, true); }

  // "close" wins over "Keep-Alive"; without either, HTTP/1.1 keeps the
  // connection and HTTP/1.0 does not.
  bool keep_alive() const override
  {
    const char* v = this->headers_.get(HTTP_HEAD_CONNECTION);
    if (http_header_has_token(v, "close"))
      return false;
    if (http_header_has_token(v, "Keep-Alive"))
      return true;
    return minor_version_ > 0;
  }

  void keep_alive(bool on) override
  {
    this->headers_.put(HTTP_HEAD_CONNECTION, on ? "Keep-Alive" : "close", true);
  }

  bool chunked_transfer_encoding() const override
  {
    const char* v = this->headers_.get(HTTP_HEAD_TRANSFER_ENCODING);
    return v != nullptr && std::strcmp(v, "chunked") == 0;
  }

  void chunked_transfer_encoding(bool on) override
  {
    this->headers_.put(HTTP_HEAD_TRANSFER_ENCODING, on ? "chunked" : nullptr, true);
  }

  void clear() override
  {
    BASE::clear();
    minor_version_ = 1;
  }

protected:
  int minor_version_;
};

#endif
