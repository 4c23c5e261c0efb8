#ifndef HOST_AGENT_BACKUPD_AUTH_H
#define HOST_AGENT_BACKUPD_AUTH_H

// How this host proves itself to the backup server on a request of its own:
// the key it presents (the node access key inside the backup server, the
// host's access key elsewhere) or, without one, the local-authentication
// answer for the server named by WebSocket_Options.

#include "host/http/http_headers.h"

// Puts the access-key or the local-authentication header into `headers`.
// False (with a log line, never a key) when there is no key and no
// local-authentication answer.
bool set_backupd_auth_headers(HTTP_Headers& headers);

#endif
