/*
 * Serves one JSON-RPC request inside the agent process and prints its reply. The request gets id 1
 * and its params from a file. Methods the agent answers itself go to serve_instance_request. Any
 * other method goes to a handler that is loaded from the library the agent configuration binds to
 * it. That handler is given a Reply_Slot as its channel, and the slot keeps the single reply it
 * sends. print_reply then turns that reply into output and an exit status.
 */
#include "host/programs/agent/agent_request_command.h"

#include <ace/Guard_T.h>
#include <ace/Log_Msg.h>
#include <ace/Thread_Mutex.h>

#include <cstdio>
#include <string>

#include "host/agent/agent_conf.h"
#include "host/jsonrpc/json_rpc_thread_handler.h"
#include "host/programs/agent/agent_instance_requests.h"
#include "host/programs/agent/agent_io.h"
#include "host/servant/bound_handler.h"

namespace {

// Keeps the one reply a handler sends, from whichever thread sends it.
class Reply_Slot : public JSON_RPC_Channel {
public:
  // The first reply is kept and any later one gets -1; the mutex covers handlers that reply from a
  // worker thread.
  int send(JSON_RPC_Object_var obj) override
  {
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    if (reply_.get() != nullptr)
      ACE_ERROR_RETURN((LM_ERROR, "A second reply to one request was refused.\n"), -1);
    reply_ = obj;
    return 0;
  }

  // A null object when the handler has sent nothing yet.
  JSON_RPC_Object_var reply() const
  {
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    return reply_;
  }

private:
  mutable ACE_Thread_Mutex lock_;
  JSON_RPC_Object_var reply_;
};

JSON_RPC_Object_var error_reply(const JSON_RPC_Request& request, int code)
{
  return JSON_RPC_Object_var(new JSON_RPC_Response_Error(code, request.id, json_rpc_error_text(code),
                                                         json_spirit::Value::null));
}

// The reply of the handler bound to the request's method; null when it sent
// none.
JSON_RPC_Object_var serve_bound_request(const Agent_Conf& conf, JSON_RPC_Object_var obj)
{
  // agent_request_command always builds obj as a JSON_RPC_Request, so the cast's result is used
  // directly.
  const JSON_RPC_Request& request = *json_rpc_cast<JSON_RPC_Request>(obj);
  auto entry = conf.methods.find(request.method);
  if (entry == conf.methods.end()) {
    ACE_ERROR((LM_ERROR, "No handler is bound to method '%s' in '%s'.\n", request.method.c_str(),
               agent_conf_path().c_str()));
    // An unbound method gets a method-not-found reply, so the caller prints an error and exits 1.
    return error_reply(request, JSON_RPC_METHOD_NOT_FOUND);
  }
  Bound_Handler bound;
  // bind logs its own cause before returning false.
  if (!bound.bind(entry->second))
    return error_reply(request, JSON_RPC_INTERNAL_ERROR);
  // The raw pointer lets the reply be read after handling; the channel holds ownership.
  auto* slot = new Reply_Slot();
  JSON_RPC_Channel_var channel(slot);
  JSON_RPC_Handler* handler = bound.handler();
  handler->handle(JSON_RPC_Channel_ptr(channel), obj);
  // A threaded handler may reply from its own thread after handle returns, and waiting makes the
  // slot final before it is read.
  if (auto* threaded = dynamic_cast<JSON_RPC_Thread_Handler*>(handler))
    threaded->wait();
  return slot->reply();
}

int print_reply(const std::string& method, const JSON_RPC_Object_var& reply)
{
  // A result is printed alone with status 0. An error prints code, message and data as one object
  // with status 1. Anything else, null included, prints null with status 1.
  if (const auto* response = json_rpc_cast<JSON_RPC_Response>(reply)) {
    print_json(response->result);
    return 0;
  }
  if (const auto* error = json_rpc_cast<JSON_RPC_Response_Error>(reply)) {
    ACE_ERROR((LM_ERROR, "Request '%s' answered error %d '%s'.\n", method.c_str(), error->code,
               error->message.c_str()));
    print_json(json_spirit::Object{{"code", error->code}, {"message", error->message}, {"data", error->data}});
    return 1;
  }
  ACE_ERROR((LM_ERROR, "No reply to '%s'.\n", method.c_str()));
  print_json(json_spirit::Value::null);
  return 1;
}

}  // namespace

int agent_request_command(int argc, char* argv[])
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: agent [options] request METHOD PARAMS_FILE\n");
    return 2;
  }
  auto* request = new JSON_RPC_Request();
  JSON_RPC_Object_var obj(request);
  request->method = argv[1];
  request->id = json_spirit::Value(1);
  if (!read_json_params(argv[2], request->params))
    return 2;
  Agent_Conf conf;
  // A configuration that loads only in part is still used, so the methods it binds can still be
  // served.
  if (!conf.load(agent_conf_path()))
    ACE_ERROR((LM_ERROR, "Agent configuration '%s' is not wholly usable.\n", agent_conf_path().c_str()));
  JSON_RPC_Object_var const reply = is_instance_method(request->method) ? serve_instance_request(conf, *request)
                                                                        : serve_bound_request(conf, obj);
  return print_reply(request->method, reply);
}
