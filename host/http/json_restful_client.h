#ifndef HOST_HTTP_JSON_RESTFUL_CLIENT_H
#define HOST_HTTP_JSON_RESTFUL_CLIENT_H

// A REST client for one server that speaks JSON, plain or over TLS (the peer
// verified against HTTP_TLS_Options). A request succeeds when the exchange
// completes with a 2xx status; the status of the last exchange stays readable
// through `status`. When a request fails with an error status, a JSON error
// body (a RemoteException, say) is still parsed into the reply.
// Held through JSON_RESTful_Client_var; one thread uses a client at a time.

#include <ace/Basic_Types.h>
#include <ace/Intrusive_Auto_Ptr.h>

#include <string>

#include "host/http/http_request.h"
#include "host/http/http_response.h"
#include "host/http/http_session.h"
#include "host/http/tls_options.h"
#include "host/json/value.h"
#include "host/util/intrusive_refcountable.h"

class JSON_RESTful_Client : public ACE_Intrusive_Refcountable_T<JSON_RESTful_Client, ACE_Thread_Mutex> {
public:
  // keep_alive: reuse the connection between requests; the three time-outs
  // in seconds (connect, no progress while sending, no progress while
  // receiving); max_redirects: redirects followed, 0 for none.
  JSON_RESTful_Client(const char* host, ACE_UINT16 port, bool ssl, bool keep_alive = true, int connect_timeout = 120,
                      int send_timeout = 120, int recv_timeout = 120, int max_redirects = 5);
  ~JSON_RESTful_Client() override;

  JSON_RESTful_Client(const JSON_RESTful_Client&) = delete;
  JSON_RESTful_Client& operator=(const JSON_RESTful_Client&) = delete;

  // With true, an answer is parsed as JSON whatever its Content-Type says;
  // with false (the default) a 2xx answer must be labelled JSON.
  void skip_content_type(bool skip) { skip_content_type_ = skip; }

  // A header sent with every request (a request's own header of the same
  // name wins); NULL removes it. False for an id outside the header table.
  bool set_header(int id, const char* value);
  const HTTP_Headers& default_headers() const { return default_headers_; }

  // Which authorities verify a TLS peer (the process default until set).
  void tls_options(const HTTP_TLS_Options& options);

  // GET; the answer parsed into `reply`.
  bool get(const HTTP_Request& request, json_spirit::Value& reply);
  bool get(const HTTP_Request& request, json_spirit::Value* reply);
  // PUT without a body, or with `body` as JSON; the answer parsed into
  // `reply` when it is not NULL.
  bool put(const HTTP_Request& request, json_spirit::Value* reply = nullptr);
  bool put(const HTTP_Request& request, const json_spirit::Value& body, json_spirit::Value* reply = nullptr);
  // POST of `body` as JSON.
  bool post(const HTTP_Request& request, const json_spirit::Value& body, json_spirit::Value* reply = nullptr);
  // DELETE.
  bool del(const HTTP_Request& request, json_spirit::Value* reply = nullptr);
  // Any method, the answer left raw in `response`. True for a 2xx status.
  bool send(const HTTP_Request& request, HTTP_Response& response);

  // The HTTP status of the last exchange; 0 when it did not complete.
  int status() const { return status_; }

  const HTTP_Session_Settings& settings() const { return session_.settings(); }

protected:
  // One exchange on the client's connection, default headers included.
  // Clients that authenticate override it to add and check credentials.
  virtual bool exchange(const HTTP_Request& request, const std::string* body, HTTP_Response& response);

  HTTP_Session& session() { return session_; }

private:
  bool call(const HTTP_Request& request, const std::string* body, json_spirit::Value* reply);
  bool call_with_body(const HTTP_Request& request, const json_spirit::Value& body, json_spirit::Value* reply);

  HTTP_Session session_;
  HTTP_Headers default_headers_;
  bool skip_content_type_;
  int status_;
};

typedef ACE_Intrusive_Auto_Ptr<JSON_RESTful_Client> JSON_RESTful_Client_var;

#endif
