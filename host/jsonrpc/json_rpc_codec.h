#ifndef HOST_JSONRPC_JSON_RPC_CODEC_H
#define HOST_JSONRPC_JSON_RPC_CODEC_H

// JSON-RPC 2.0 messages to and from their JSON form:
//   request       {"jsonrpc": "2.0", "method": M, "params": P, "id": I}
//   notification  {"jsonrpc": "2.0", "method": M, "params": P}
//   response      {"jsonrpc": "2.0", "result": R, "id": I}
//   error         {"jsonrpc": "2.0", "error": {"code": C, "message": T, "data": D}, "id": I}
// A null "params" or "data" is left out when writing and reads back as null.

#include <string>

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_object.h"

// The JSON form of a message (null for an object of type TYPE_NONE).
json_spirit::Value json_rpc_to_value(const JSON_RPC_Object& obj);

// The message a JSON form holds. False, with `why` saying what is wrong and
// `obj` untouched, when it is not one of the forms above ("jsonrpc" must be
// "2.0"; a request's "params" an object or an array; an id a string, a
// number or null; an error's "code" an integer and "message" a string).
bool json_rpc_from_value(const json_spirit::Value& value, JSON_RPC_Object_var& obj, std::string& why);

// The same through JSON text (secrets are written as they are: this is what
// travels, never what is logged).
bool json_rpc_to_text(const JSON_RPC_Object& obj, std::string& text);
bool json_rpc_from_text(const std::string& text, JSON_RPC_Object_var& obj, std::string& why);

#endif
