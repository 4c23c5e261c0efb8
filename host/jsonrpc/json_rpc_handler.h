#ifndef HOST_JSONRPC_JSON_RPC_HANDLER_H
#define HOST_JSONRPC_JSON_RPC_HANDLER_H

// Request handlers. A dispatcher (the servant's starter, the agent) makes
// each handler through a factory exported by the library that holds it:
//
//   extern "C" JSON_RPC_Handler* _make_<Class>(JSON_RPC_Handler_Exterminator* gobbler);
//   extern "C" void _gobble_<Class>(void* handler);
//
// The factory stores its deleter in *gobbler (when gobbler is not null) and
// returns the handler, or null with errno ENOMEM; the dispatcher destroys the
// handler through that deleter only, so the library that allocated it also
// frees it. Then, per request, the dispatcher calls handle(); the handler
// answers through the channel exactly once (or not at all when the object
// is not a request or the requester has gone).

#include <ace/os_include/os_stddef.h>

#include "host/jsonrpc/json_rpc_channel.h"
#include "host/jsonrpc/json_rpc_object.h"

class YAJL_Handler;

class JSON_RPC_Handler {
public:
  JSON_RPC_Handler();
  virtual ~JSON_RPC_Handler();

  // Once after creation, with the dispatcher's arguments for the handler
  // (none in this system). 0 on success; a handler that fails is not used.
  virtual int init(int argc, char* argv[]);
  // Once before destruction.
  virtual int fini();

  // Entry point for one received object; runs handle_object on the calling
  // thread. Returns what handle_object returns.
  virtual int handle(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj);

  // Serves one object: the result of the channel call that answered, or -1
  // when nothing was sent. This default answers a request with -32601.
  virtual int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj);

  // A second step a dispatcher may run after the answer went out, with a
  // context of its own. Nothing here; 0.
  virtual int handle_object_post(void* ctx, JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj);

  // A streaming parser for the params of requests to this handler, for
  // dispatchers that parse params as they arrive; null (this default) means
  // params arrive as a parsed value.
  virtual YAJL_Handler* create_params_handler();

  JSON_RPC_Handler(const JSON_RPC_Handler&) = delete;
  JSON_RPC_Handler& operator=(const JSON_RPC_Handler&) = delete;
};

// The deleter slot a factory fills, and the factory itself.
typedef void (*JSON_RPC_Handler_Exterminator)(void* handler);
typedef JSON_RPC_Handler* (*JSON_RPC_Handler_Factory)(JSON_RPC_Handler_Exterminator* gobbler);

#endif
