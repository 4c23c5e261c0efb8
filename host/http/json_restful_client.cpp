/*
 * Implements a JSON REST client on one HTTP_Session. The constructor builds the session settings
 * and an Accept default header. Every typed request runs through call, which runs exchange
 * (overridable for credentials), records the status and decides whether to parse the body into the
 * reply. call_with_body first turns a JSON value into text and then hands it to call. send skips
 * parsing and returns the raw response. status_ is written by every exchange, so it only describes
 * the most recent request.
 */
#include "host/http/json_restful_client.h"

#include <ace/Log_Msg.h>
#include <strings.h>

#include <cstring>

#include "host/json/json_text.h"

namespace {

HTTP_Session_Settings client_settings(const char* host, ACE_UINT16 port, bool ssl, bool keep_alive,
                                      int connect_timeout, int send_timeout, int recv_timeout, int max_redirects)
{
  HTTP_Session_Settings s;
  // A null host becomes an empty string, because building a std::string from a null pointer is
  // undefined.
  s.host = host != nullptr ? host : "";
  s.port = port;
  s.ssl = ssl;
  s.keep_alive = keep_alive;
  s.connect_timeout = connect_timeout;
  s.send_timeout = send_timeout;
  s.recv_timeout = recv_timeout;
  s.max_redirects = max_redirects;
  // defaults() returns by value, so this is a copy taken when the client is built; after that,
  // only tls_options changes it.
  s.tls = HTTP_TLS_Options::defaults();
  return s;
}

// "application/json", "application/problem+json; charset=utf-8", ...
bool is_json_type(const char* type)
{
  if (type == nullptr)
    return false;
  // Only the media type before any ';' parameter counts, with trailing spaces trimmed. It matches
  // when its last four letters are "json" in any case: "application/problem+json; charset=utf-8"
  // trims to "application/problem+json" and matches, while "text/plain" does not.
  const char* end = std::strchr(type, ';');
  std::size_t len = end != nullptr ? static_cast<std::size_t>(end - type) : std::strlen(type);
  while (len > 0 && type[len - 1] == ' ')
    --len;
  return (len >= 4 && ::strncasecmp(type + len - 4, "json", 4) == 0);
}

}  // namespace

JSON_RESTful_Client::JSON_RESTful_Client(const char* host, ACE_UINT16 port, bool ssl, bool keep_alive,
                                         int connect_timeout, int send_timeout, int recv_timeout, int max_redirects)
  : session_(client_settings(host, port, ssl, keep_alive, connect_timeout, send_timeout, recv_timeout,
                             max_redirects)),
    skip_content_type_(false),
    status_(0)
{
  default_headers_.put(HTTP_HEAD_ACCEPT, "application/json");
}

JSON_RESTful_Client::~JSON_RESTful_Client() = default;

bool JSON_RESTful_Client::set_header(int id, const char* value)
{
  return default_headers_.put(id, value, true);
}

void JSON_RESTful_Client::tls_options(const HTTP_TLS_Options& options)
{
  session_.tls_options(options);
}

bool JSON_RESTful_Client::exchange(const HTTP_Request& request, const std::string* body, HTTP_Response& response)
{
  return session_.exchange(request, body, response, nullptr, &default_headers_);
}

bool JSON_RESTful_Client::send(const HTTP_Request& request, HTTP_Response& response)
{
  bool const done = exchange(request, nullptr, response);
  // A failed exchange leaves status 0, which no HTTP status can be.
  status_ = done ? response.status() : 0;
  return done && response.status_ok();
}

bool JSON_RESTful_Client::call(const HTTP_Request& request, const std::string* body, json_spirit::Value* reply)
{
  HTTP_Response response;
  bool const done = exchange(request, body, response);
  status_ = done ? response.status() : 0;
  if (!done)
    return false;

  const char* method = http_method_string(request.method());
  // The query is cut from the URI before logging, so its parameters never reach the log lines
  // below.
  std::string const path = request.uri().substr(0, request.uri().find('?'));
  bool const ok = response.status_ok();
  bool const is_json = is_json_type(response.content_type());
  // On a 2xx status the body is parsed when it is labelled JSON or skip_content_type_ is set. On
  // an error status only a body labelled JSON is parsed, so a JSON error body still fills reply.
  // With a null reply or an empty body nothing is parsed.
  if (reply != nullptr && !response.body().empty() && (ok ? (skip_content_type_ || is_json) : is_json)) {
    if (!loads_json(response.body(), *reply)) {
      ACE_ERROR((LM_ERROR, "%N:%l Failed to parse the JSON answer of %s %s (HTTP status %d).\n", method,
                 path.c_str(), response.status()));
      return false;
    }
  } else if (ok && reply != nullptr && !response.body().empty()) {
    ACE_ERROR((LM_ERROR, "%N:%l Unexpected Content-Type '%s' in the answer of %s %s.\n",
               response.content_type() != nullptr ? response.content_type() : "", method, path.c_str()));
    return false;
  }
  // This is also reached after an error body was parsed: reply then holds the error, yet the call
  // returns false.
  if (!ok) {
    ACE_DEBUG((LM_DEBUG, "%N:%l %s %s answered HTTP status %d.\n", method, path.c_str(), response.status()));
    return false;
  }
  return true;
}

bool JSON_RESTful_Client::get(const HTTP_Request& request, json_spirit::Value& reply)
{
  return call(request, nullptr, &reply);
}

bool JSON_RESTful_Client::get(const HTTP_Request& request, json_spirit::Value* reply)
{
  return call(request, nullptr, reply);
}

bool JSON_RESTful_Client::put(const HTTP_Request& request, json_spirit::Value* reply)
{
  return call(request, nullptr, reply);
}

bool JSON_RESTful_Client::call_with_body(const HTTP_Request& request, const json_spirit::Value& body,
                                         json_spirit::Value* reply)
{
  // If the body cannot be written as JSON text, the request stops before anything is sent.
  JSON_Dump const text(body, false);
  if (!text.ok()) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to write the JSON body of %s %s.\n", http_method_string(request.method()),
               request.uri().substr(0, request.uri().find('?')).c_str()));
    return false;
  }
  // text lives until call returns, so the pointer stays valid through the exchange.
  return call(request, &text.str(), reply);
}

bool JSON_RESTful_Client::put(const HTTP_Request& request, const json_spirit::Value& body, json_spirit::Value* reply)
{
  return call_with_body(request, body, reply);
}

bool JSON_RESTful_Client::post(const HTTP_Request& request, const json_spirit::Value& body, json_spirit::Value* reply)
{
  return call_with_body(request, body, reply);
}

bool JSON_RESTful_Client::del(const HTTP_Request& request, json_spirit::Value* reply)
{
  return call(request, nullptr, reply);
}
