#ifndef HOST_AGENT_HOST_SETTINGS_H
#define HOST_AGENT_HOST_SETTINGS_H

// The host settings document: who this host is, how it reaches the backup
// server and which authorities verify TLS peers.
//
// {
//   "name": "agent-1",
//   "access_key": "...",            key presented to the backup server
//   "node_access_key": "...",       key used inside the backup server itself
//   "on_backupd": false,
//   "local_auth_file": "/path",     local-authentication proof (no access key)
//   "rsa_private_key_file": "/path", PEM key for what the server encrypts
//                                   for this host (private to its owner)
//   "backupd": {"host": "backup.example", "port": 443, "ssl": true},
//   "tls": {"ca_file": "/path/ca.pem", "ca_path": "/path/certs"}
// }
//
// Every key is optional; a present key replaces the current value.

#include <string>

#include "host/json/value.h"

// Applies the document to Host_Manager, WebSocket_Options and the default
// HTTP_TLS_Options. False (with a log line naming the key, never a value)
// when a key has the wrong kind; keys applied before it stay applied.
bool load_host_settings(const json_spirit::Object& settings);

// Reads the document from a file. The file holds keys, so it must not be
// readable or writable by group or others; such a file is refused.
bool load_host_settings_file(const std::string& path);

#endif
