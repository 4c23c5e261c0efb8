/*
 * Sends a GET to the configured backup server through a fresh JSON_RESTful_Client per call. The
 * host, port and ssl are read at call time, and every limit is 120 seconds.
 */
#include "host/agent/upstream_json_restful_client.h"

#include <ace/Log_Msg.h>

#include "host/agent/backupd_auth.h"
#include "host/agent/websocket_options.h"
#include "host/http/json_restful_client.h"
#include "lumo/check.h"

namespace {

const int TIMEOUT_SECONDS = 120;

}  // namespace

Upstream_JSON_RESTful_Client* Upstream_JSON_RESTful_Client::instance()
{
  static Upstream_JSON_RESTful_Client client;
  return &client;
}

bool Upstream_JSON_RESTful_Client::get(const HTTP_Request& request, json_spirit::Value* reply)
{
  // A null reply fails before any connection is made.
  LUMO_CHECK_NOT_NULL(reply, false);
  WebSocket_Options* backupd = WebSocket_Options::instance();
  std::string const host = backupd->host();
  if (host.empty()) {
    ACE_ERROR((LM_ERROR, "%N:%l GET %s: no backup server is configured.\n", request.uri().c_str()));
    return false;
  }
  // A copy carries the added header, so the caller's request is left unchanged. A request that
  // already holds the access-key header is sent as it is, without local authentication.
  HTTP_Request authenticated(request);
  if (authenticated.headers().get(HTTP_HEAD_X_ACCESS_KEY) == nullptr &&
      !set_backupd_auth_headers(authenticated.headers()))
    return false;
  JSON_RESTful_Client_var client(new JSON_RESTful_Client(host.c_str(), backupd->port(), backupd->ssl(), false,
                                                         TIMEOUT_SECONDS, TIMEOUT_SECONDS, TIMEOUT_SECONDS, 0));
  if (client->get(authenticated, reply))
    return true;
  // The caller logs the failure; the status is detail for debugging.
  ACE_DEBUG((LM_DEBUG, "%N:%l GET %s failed at the backup server (HTTP status %d).\n", request.uri().c_str(),
             client->status()));
  return false;
}
