/*
 * Writes one JSON-RPC response or error response to a socket as text, then shuts the write side,
 * which tells the caller the reply is complete. The mutex serialises senders. replied_ is set
 * before writing, so even a failed write counts as the one reply.
 */
#include "host/servant/reply_channel.h"

#include <ace/Log_Msg.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/jsonrpc/json_rpc_codec.h"

int Reply_Channel::send(JSON_RPC_Object_var obj)
{
  std::lock_guard<std::mutex> lock(mutex_);
  if (replied_)
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: a second reply to one request is not sent.\n"), -1);
  JSON_RPC_Object* o = obj.get();
  if (o == nullptr ||
      (o->type() != JSON_RPC_Object::TYPE_RESPONSE && o->type() != JSON_RPC_Object::TYPE_RESPONSE_ERROR))
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: only a response or an error response answers a request.\n"), -1);
  std::string text;
  if (!json_rpc_to_text(*o, text))
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: the reply has no JSON text.\n"), -1);
  replied_ = true;
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; partial writes loop on,
    // and EINTR retries.
    ssize_t const n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n == -1 && errno == EINTR)
      continue;
    // A zero-byte send is a failure too, so the loop cannot spin.
    if (n <= 0)
      ACE_ERROR_RETURN((LM_ERROR, "%N:%l: failed to send the reply: %m.\n"), -1);
    done += static_cast<std::size_t>(n);
  }
  ::shutdown(fd_, SHUT_WR);
  return 0;
}

bool Reply_Channel::replied() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return replied_;
}
