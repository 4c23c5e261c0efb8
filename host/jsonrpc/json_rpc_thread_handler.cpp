/*
 * Runs each request on a joinable thread of its own. handle packs the handler, the weak channel
 * and the object into a heap Thread_Work and passes it to the new thread. run takes ownership of
 * that work and calls handle_object, which promotes the channel before calling handle_object_i.
 * The destructor waits for every thread started.
 */
#include "host/jsonrpc/json_rpc_thread_handler.h"

#include <ace/Log_Msg.h>

#include <memory>
#include <new>

namespace {

struct Thread_Work {
  JSON_RPC_Thread_Handler* handler;
  JSON_RPC_Channel_ptr sender;
  JSON_RPC_Object_var obj;
};

}  // namespace

JSON_RPC_Thread_Handler::JSON_RPC_Thread_Handler() = default;

JSON_RPC_Thread_Handler::~JSON_RPC_Thread_Handler() { wait(); }

int JSON_RPC_Thread_Handler::handle(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  std::unique_ptr<Thread_Work> work(new (std::nothrow) Thread_Work{this, sender, obj});
  if (!work) {
    errno = ENOMEM;
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: no memory to start a request thread.\n"), -1);
  }
  if (threads_.spawn(&JSON_RPC_Thread_Handler::run, work.get(), THR_NEW_LWP | THR_JOINABLE) == -1)
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: failed to start a request thread: %m.\n"), -1);
  // Ownership passes to the thread only after spawn succeeded; on failure the unique_ptr frees the
  // work.
  work.release();
  return 0;
}

int JSON_RPC_Thread_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Channel_var channel(sender);
  if (channel.null()) {
    ACE_ERROR((LM_ERROR, "Abort handling JSON-RPC request, requester has gone.\n"));
    return -1;
  }
  return handle_object_i(channel, obj);
}

int JSON_RPC_Thread_Handler::wait() { return threads_.wait(); }

ACE_THR_FUNC_RETURN JSON_RPC_Thread_Handler::run(void* arg)
{
  // Frees the work when the request finishes, whatever handle_object returned.
  std::unique_ptr<Thread_Work> work(static_cast<Thread_Work*>(arg));
  work->handler->handle_object(work->sender, work->obj);
  return 0;
}
