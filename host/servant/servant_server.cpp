/*
 * Serves one request inside the servant process. It reads the whole request from `fd` until end of
 * file, parses the JSON and the JSON-RPC object, and requires a request. It then looks up the
 * method in the configuration, binds its handler and dispatches. Replies go through a
 * Reply_Channel on the same descriptor, and its replied() decides the return value on every path.
 * Error replies carry a null id until a request's id is known.
 */
#include "host/servant/servant_server.h"

#include <ace/Log_Msg.h>

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <map>
#include <new>

#include "host/json/json_text.h"
#include "host/jsonrpc/json_rpc_codec.h"
#include "host/jsonrpc/json_rpc_thread_handler.h"
#include "host/servant/bound_handler.h"
#include "host/servant/reply_channel.h"
#include "host/servant/svc_conf.h"

// The limit applies to the request text read so far, counted before each append.
const std::size_t MAX_SERVANT_REQUEST_SIZE = 256u * 1024u * 1024u;

namespace {

// The whole request; false when it cannot be read or is too long.
bool read_request(int fd, std::string& text)
{
  char buf[16384];
  for (;;) {
    ssize_t const n = ::read(fd, buf, sizeof buf);
    if (n == 0)
      return true;
    if (n == -1 && errno == EINTR)
      continue;
    if (n < 0)
      ACE_ERROR_RETURN((LM_ERROR, "%N:%l: failed to read the request: %m.\n"), false);
    // For example, a request of exactly MAX_SERVANT_REQUEST_SIZE bytes is accepted, and one byte
    // more is refused.
    if (text.size() + static_cast<std::size_t>(n) > MAX_SERVANT_REQUEST_SIZE)
      ACE_ERROR_RETURN((LM_ERROR, "%N:%l: the request is longer than %B bytes.\n", MAX_SERVANT_REQUEST_SIZE),
                       false);
    text.append(buf, static_cast<std::size_t>(n));
  }
}

void reply_error(JSON_RPC_Channel& channel, int code, const json_spirit::Value& id)
{
  channel.send_error(code, id, nullptr, json_spirit::Value::null);
}

void dispatch(Bound_Handler& bound, const JSON_RPC_Channel_var& channel, const Reply_Channel& reply,
              JSON_RPC_Object_var obj)
{
  // The caller has already checked that obj is a request.
  const std::string& method = json_rpc_cast<JSON_RPC_Request>(obj)->method;
  JSON_RPC_Handler* handler = bound.handler();
  try {
    handler->handle(JSON_RPC_Channel_ptr(channel), obj);
    if (auto* threaded = dynamic_cast<JSON_RPC_Thread_Handler*>(handler))
      threaded->wait();
    return;
  } catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, "Handler of '%s' failed: %s.\n", method.c_str(), e.what()));
  } catch (...) {
    ACE_ERROR((LM_ERROR, "Handler of '%s' failed with an unknown exception.\n", method.c_str()));
  }
  // The error is sent only when nothing was sent yet, so a handler that replied and then threw
  // gets no second reply.
  if (!reply.replied())
    reply_error(*channel, JSON_RPC_INTERNAL_ERROR, json_rpc_cast<JSON_RPC_Request>(obj)->id);
}

}  // namespace

int serve_servant_request(int fd, const std::string& conf_path)
{
  // reply is kept as a raw pointer to ask replied(); channel is the handle that errors and
  // handlers reply through.
  Reply_Channel* reply = new (std::nothrow) Reply_Channel(fd);
  if (reply == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: no memory for the reply channel.\n"), 1);
  JSON_RPC_Channel_var channel(reply);

  std::string text;
  json_spirit::Value value;
  if (!read_request(fd, text) || !loads_json(text, value)) {
    ACE_ERROR((LM_ERROR, "Refused a servant request that is not JSON text.\n"));
    reply_error(*channel, JSON_RPC_PARSE_ERROR, json_spirit::Value::null);
    // The result is 0 only when the error reply went out.
    return reply->replied() ? 0 : 1;
  }
  JSON_RPC_Object_var obj;
  std::string why;
  if (!json_rpc_from_value(value, obj, why)) {
    ACE_ERROR((LM_ERROR, "Refused a servant request: %s.\n", why.c_str()));
    reply_error(*channel, JSON_RPC_INVALID_REQUEST, json_spirit::Value::null);
    return reply->replied() ? 0 : 1;
  }
  JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  if (request == nullptr) {
    ACE_ERROR((LM_ERROR, "Refused a servant message that is not a request.\n"));
    reply_error(*channel, JSON_RPC_INVALID_REQUEST, json_spirit::Value::null);
    return reply->replied() ? 0 : 1;
  }

  std::map<std::string, Svc_Conf_Entry> entries;
  // A configuration that is only partly usable is logged, and the lookup goes on with the entries
  // that were loaded.
  if (!load_svc_conf(conf_path, entries))
    ACE_ERROR((LM_ERROR, "Servant configuration '%s' is not wholly usable.\n", conf_path.c_str()));
  auto entry = entries.find(request->method);
  if (entry == entries.end()) {
    ACE_ERROR((LM_ERROR, "No handler is bound to method '%s' in '%s'.\n", request->method.c_str(),
               conf_path.c_str()));
    // From here on the request's id is known and is used in error replies.
    reply_error(*channel, JSON_RPC_METHOD_NOT_FOUND, request->id);
    return reply->replied() ? 0 : 1;
  }
  Bound_Handler bound;
  if (!bound.bind(entry->second)) {
    reply_error(*channel, JSON_RPC_INTERNAL_ERROR, request->id);
    return reply->replied() ? 0 : 1;
  }
  ACE_DEBUG((LM_DEBUG, "Serving '%s' with %s of '%s'.\n", request->method.c_str(), entry->second.factory.c_str(),
             entry->second.dll.c_str()));
  dispatch(bound, channel, *reply, obj);
  if (!reply->replied())
    ACE_ERROR((LM_ERROR, "Handler of '%s' sent no reply.\n", request->method.c_str()));
  return reply->replied() ? 0 : 1;
}
