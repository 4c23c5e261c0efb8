#ifndef HOST_HTTP_HTTP_SESSION_H
#define HOST_HTTP_HTTP_SESSION_H

// A connection to one HTTP server (plain or TLS) over libcurl. Requests on
// one session run one at a time and reuse the connection when the server
// keeps it. Sessions are shared through ACE_Intrusive_Auto_Ptr.

#include <ace/Basic_Types.h>
#include <ace/Intrusive_Auto_Ptr.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "host/http/http_request.h"
#include "host/http/http_response.h"
#include "host/http/tls_options.h"
#include "host/util/intrusive_refcountable.h"

typedef void CURL;
struct curl_slist;

struct HTTP_Session_Settings {
  std::string host;
  ACE_UINT16 port = 0;
  bool ssl = false;
  std::string bind_address;   // local address or interface to send from; empty: any
  int connect_retries = 0;    // extra attempts when the connection cannot be made
  bool keep_alive = true;     // reuse the connection between requests
  int connect_timeout = 120;  // seconds
  int send_timeout = 120;     // seconds without progress while sending
  int recv_timeout = 120;     // seconds without progress while receiving
  int max_redirects = 0;      // redirects followed, to the same server only
  HTTP_TLS_Options tls;
  // Bodies kept in memory are refused beyond this size; file downloads are not limited.
  std::size_t max_body_size = 64u * 1024u * 1024u;
};

// Takes the body of a successful (2xx) answer instead of the response record.
class HTTP_Body_Sink {
public:
  virtual ~HTTP_Body_Sink() = default;
  virtual bool write(const char* data, std::size_t len) = 0;
};

class HTTP_Session : public ACE_Intrusive_Refcountable_T<HTTP_Session, ACE_Thread_Mutex> {
public:
  explicit HTTP_Session(HTTP_Session_Settings settings);
  ~HTTP_Session() override;

  // False when libcurl could not make its handle (memory).
  bool valid() const { return curl_ != nullptr; }

  HTTP_Session(const HTTP_Session&) = delete;
  HTTP_Session& operator=(const HTTP_Session&) = delete;

  // Sends `request` (with `body` when not NULL; `extra_headers` first, the
  // request's own headers override them) and reads the answer into
  // `response`. The body of a 2xx answer goes to `sink` when one is given.
  // True when a complete answer arrived, whatever its status; false (with a
  // log line) when the exchange itself failed: no connection, TLS refused,
  // time-out, body cut short, body too large.
  bool exchange(const HTTP_Request& request, const std::string* body, HTTP_Response& response,
                HTTP_Body_Sink* sink = nullptr, const HTTP_Headers* extra_headers = nullptr);

  // The URL a request goes to: its uri when absolute, else scheme, host and
  // port of the session followed by the uri; then the query.
  std::string url(const HTTP_Request& request) const;

  const HTTP_Session_Settings& settings() const { return settings_; }
  // Which authorities verify a TLS peer from the next exchange on.
  void tls_options(const HTTP_TLS_Options& options);

private:
  // One request on the handle (mutex_ held); libcurl's result.
  int perform(const std::string& url, int method, const std::string* body, curl_slist* headers, void* transfer,
              char* error);

  HTTP_Session_Settings settings_;
  std::mutex mutex_;
  CURL* curl_;
};

typedef ACE_Intrusive_Auto_Ptr<HTTP_Session> HTTP_Session_var;

class HTTP_Session_Factory {
public:
  // A session to host:port, or a null pointer (with a log line) when none can
  // be made. `tls` NULL means HTTP_TLS_Options::defaults().
  static ACE_Intrusive_Auto_Ptr<HTTP_Session> create(const char* host, ACE_UINT16 port, bool ssl,
                                                     const char* bind_address, int connect_retries,
                                                     const HTTP_TLS_Options* tls, bool keep_alive,
                                                     int connect_timeout, int send_timeout,
                                                     int recv_timeout, int max_redirects);
};

#endif
