#include "fuzz/support/backup_server.h"

#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"

namespace fuzz {

Canned_HTTP_Server& backup_server()
{
  static Canned_HTTP_Server peer;
  static bool const configured = [] {
    WebSocket_Options::instance()->host("127.0.0.1");
    WebSocket_Options::instance()->port(peer.port());
    WebSocket_Options::instance()->ssl(false);
    Host_Manager::instance()->access_key("fuzz-access-key");
    return true;
  }();
  (void)configured;
  return peer;
}

}  // namespace fuzz
