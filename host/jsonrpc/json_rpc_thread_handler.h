#ifndef HOST_JSONRPC_JSON_RPC_THREAD_HANDLER_H
#define HOST_JSONRPC_JSON_RPC_THREAD_HANDLER_H

// Handlers whose requests take long (the agent's management requests): each
// request runs on a thread of its own, so handle() returns at once. The
// thread promotes the channel and calls handle_object_i with the strong
// pointer; a requester that has gone by then gets nothing. Derived classes
// override handle_object_i only. wait() (and the destructor) returns once
// every request this handler started has finished.

#include <ace/Thread_Manager.h>

#include "host/jsonrpc/json_rpc_handler.h"

class JSON_RPC_Thread_Handler : public JSON_RPC_Handler {
public:
  JSON_RPC_Thread_Handler();
  ~JSON_RPC_Thread_Handler() override;

  // Starts the request's thread: 0, or -1 (logged) when no thread could be
  // started; nothing is answered then.
  int handle(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  // Promotes the channel and runs handle_object_i on the calling thread.
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  virtual int handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj) = 0;

  // Waits for the requests started so far. 0, or -1 when waiting failed.
  int wait();

private:
  static ACE_THR_FUNC_RETURN run(void* arg);

  ACE_Thread_Manager threads_;
};

#endif
