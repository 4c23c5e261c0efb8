#ifndef HOST_AGENT_UPSTREAM_JSON_RESTFUL_CLIENT_H
#define HOST_AGENT_UPSTREAM_JSON_RESTFUL_CLIENT_H

// REST requests from this host to its backup server (WebSocket_Options),
// paths relative to the server:
//
//   HTTP_Request request(HTTP_METHOD_GET, "/v5/r/hadoop/cluster", false);
//   json_spirit::Value reply;
//   Upstream_JSON_RESTful_Client::instance()->get(request, &reply);
//
// A request that does not carry the access-key header itself is
// authenticated the way every request of this host is
// (set_backupd_auth_headers). Each request opens its own connection, so
// callers on several threads do not share one.

#include "host/http/http_request.h"
#include "host/json/value.h"

class Upstream_JSON_RESTful_Client {
public:
  static Upstream_JSON_RESTful_Client* instance();

  // GET; a 2xx JSON answer is parsed into `*reply`. False otherwise, for
  // the caller to log (a debug line gives the path and the status, never a
  // header or the answer).
  bool get(const HTTP_Request& request, json_spirit::Value* reply);

private:
  Upstream_JSON_RESTful_Client() = default;
};

#endif
