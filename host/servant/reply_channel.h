#ifndef HOST_SERVANT_REPLY_CHANNEL_H
#define HOST_SERVANT_REPLY_CHANNEL_H

// The channel of a servant's one request: the reply is written to a stream
// descriptor (the servant's socket) as JSON text, after which the sending
// direction is shut, which ends the reply for the caller. Only one reply
// goes out; a second send is refused.

#include <mutex>

#include "host/jsonrpc/json_rpc_channel.h"

class Reply_Channel : public JSON_RPC_Channel {
public:
  explicit Reply_Channel(int fd) : fd_(fd) {}

  // 0 when the whole reply was written; -1 (logged) for a second reply, a
  // message that is no reply, or a write that failed (the caller has gone).
  int send(JSON_RPC_Object_var obj) override;

  bool replied() const;

private:
  mutable std::mutex mutex_;
  int fd_;
  bool replied_ = false;
};

#endif
