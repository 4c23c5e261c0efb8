#ifndef HOST_AGENT_GLOBAL_JSON_RPC_H
#define HOST_AGENT_GLOBAL_JSON_RPC_H

// JSON-RPC 2.0 calls from this host to the backup server named by
// WebSocket_Options. A call is one HTTP POST of the request object to
// BACKUPD_JSON_RPC_PATH, carrying this host's access key (or its
// local-authentication answer); the answer is the response object.
//
//   json_spirit::Value result;
//   global_json_rpc("hadoop.query", params, -1, result, json_spirit::null_type, -1);

#include "host/json/value.h"

extern const char* const BACKUPD_JSON_RPC_PATH;  // "/v5/jsonrpc"

// Sends `method` with `params` and waits for its answer.
// timeout_seconds: connect and no-progress limit; -1 (or any value below
//   1) for the default of 120 s.
// result_type: the kind the result must have; null_type accepts any kind.
// retries: further attempts when no answer arrives at all (connection
//   refused, time-out), with back-off between them; -1 (or any negative)
//   for the default of none. An answer, error or not, is never repeated.
// True only with the call's result in `result`; false after one log line
// that names the method and the failure (never params or result).
bool global_json_rpc(const char* method, const json_spirit::Value& params, int timeout_seconds,
                     json_spirit::Value& result, json_spirit::Value_type result_type, int retries);

#endif
