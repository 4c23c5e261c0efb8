/*
 * Chooses the credential a request to the backup server carries: the node access key when this
 * process is on the backup server, otherwise the host's access key. Only when that key is empty
 * does it fall back to the local-authentication proof.
 */
#include "host/agent/backupd_auth.h"

#include <ace/Log_Msg.h>

#include <string>

#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"
#include "lumo/secure_allocator.h"

bool set_backupd_auth_headers(HTTP_Headers& headers)
{
  Host_Manager* host = Host_Manager::instance();
  secure_string key = host->on_backupd() ? host->node_access_key() : host->access_key();
  if (!key.empty()) {
    headers.put(HTTP_HEAD_X_ACCESS_KEY, key.c_str());
    return true;
  }
  WebSocket_Options* backupd = WebSocket_Options::instance();
  std::string proof;
  if (!host->get_challenge_result(backupd->host(), backupd->port(), backupd->ssl(), proof)) {
    ACE_ERROR((LM_ERROR, "%N:%l No access key and no local authentication towards the backup server.\n"));
    return false;
  }
  headers.put(HTTP_HEAD_X_BACKUPD_LOCAL_AUTH, proof.c_str());
  return true;
}
