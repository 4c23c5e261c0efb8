/*
 * Default handler behaviour: handle runs handle_object on the calling thread. handle_object
 * answers each request with a method-not-found error through the promoted channel, and sends
 * nothing for other messages or when the requester has gone.
 */
#include "host/jsonrpc/json_rpc_handler.h"

JSON_RPC_Handler::JSON_RPC_Handler() = default;
JSON_RPC_Handler::~JSON_RPC_Handler() = default;

int JSON_RPC_Handler::init(int, char*[]) { return 0; }

int JSON_RPC_Handler::fini() { return 0; }

int JSON_RPC_Handler::handle(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  return handle_object(sender, obj);
}

int JSON_RPC_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  if (request == nullptr)
    return -1;
  JSON_RPC_Channel_var channel(sender);
  // Promotion fails once the dispatcher has dropped its strong pointer.
  if (channel.null())
    return -1;
  return channel->send_error(JSON_RPC_METHOD_NOT_FOUND, request->id, nullptr, json_spirit::Value::null);
}

int JSON_RPC_Handler::handle_object_post(void*, JSON_RPC_Channel_var, JSON_RPC_Object_var) { return 0; }

YAJL_Handler* JSON_RPC_Handler::create_params_handler() { return nullptr; }
