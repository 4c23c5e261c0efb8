/*
 * Maps method codes to their names and builds a request's target from its uri and its separately
 * kept query.
 */
#include "host/http/http_request.h"

namespace {

// Index 0 is the unknown method, so http_method_string returns NULL for it as for out-of-range
// codes.
const char* const METHOD_NAMES[HTTP_METHOD_MAX] = {
  nullptr, "CONNECT", "DELETE", "GET", "HEAD", "MKCOL", "MOVE", "OPTIONS", "PATCH", "POST", "PUT", "TRACE",
};

}  // namespace

const char* http_method_string(int method)
{
  if (method < 0 || method >= HTTP_METHOD_MAX)
    return nullptr;
  return METHOD_NAMES[method];
}

HTTP_Request::HTTP_Request(int method, const char* uri, bool keep_alive)
  : method_(method), uri_(uri != nullptr ? uri : ""), keep_alive_(keep_alive)
{
}

std::string HTTP_Request::target() const
{
  if (query_.empty())
    return uri_;
  std::string t = uri_;
  // uri "/a?x=1" with query "y=2" gives "/a?x=1&y=2"; uri "/a" gives "/a?y=2".
  t += uri_.find('?') == std::string::npos ? '?' : '&';
  t += query_;
  return t;
}
