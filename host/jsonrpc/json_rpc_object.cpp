/*
 * Maps the five standard JSON-RPC error codes to their messages; any other code falls back to
 * "Server error".
 */
#include "host/jsonrpc/json_rpc_object.h"

JSON_RPC_Object::~JSON_RPC_Object() = default;

const char* json_rpc_error_text(int code)
{
  switch (code) {
    case JSON_RPC_PARSE_ERROR: return "Parse error";
    case JSON_RPC_INVALID_REQUEST: return "Invalid Request";
    case JSON_RPC_METHOD_NOT_FOUND: return "Method not found";
    case JSON_RPC_INVALID_PARAMS: return "Invalid params";
    case JSON_RPC_INTERNAL_ERROR: return "Internal error";
    default: return "Server error";
  }
}
