#ifndef HOST_HTTP_CGI_RESPONSE_H
#define HOST_HTTP_CGI_RESPONSE_H

// The response record the REST clients fill: status, reason, headers (by the
// host's header ids) and body. The header accessors are virtual; HTTP_Base
// implements them for HTTP.

#include <ace/Basic_Types.h>

#include <string>

#include "host/http/http_headers.h"

class CGI_Response {
public:
  CGI_Response() = default;
  virtual ~CGI_Response() = default;

  virtual ACE_UINT64 content_length() const = 0;
  virtual void content_length(ACE_UINT64 n) = 0;
  virtual const char* content_type() const = 0;
  virtual void content_type(const char* type) = 0;
  virtual bool keep_alive() const = 0;
  virtual void keep_alive(bool on) = 0;
  virtual bool chunked_transfer_encoding() const = 0;
  virtual void chunked_transfer_encoding(bool on) = 0;

  // The HTTP status code; 0 until a response has been received.
  int status() const { return status_; }
  void status(int code) { status_ = code; }
  bool status_ok() const { return status_ >= 200 && status_ < 300; }
  const std::string& reason() const { return reason_; }
  void reason(std::string text) { reason_ = std::move(text); }

  HTTP_Headers& headers() { return headers_; }
  const HTTP_Headers& headers() const { return headers_; }

  // The body as received (empty when it went to a file).
  std::string& body() { return body_; }
  const std::string& body() const { return body_; }

  // Back to the state of a fresh record, for the next exchange.
  virtual void clear();

protected:
  HTTP_Headers headers_;
  int status_ = 0;
  std::string reason_;
  std::string body_;
};

#endif
