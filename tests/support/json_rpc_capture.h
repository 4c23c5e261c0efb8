#ifndef TESTS_SUPPORT_JSON_RPC_CAPTURE_H
#define TESTS_SUPPORT_JSON_RPC_CAPTURE_H

// Calling a request handler in-process: a channel that keeps what the
// handler sends, and the request to hand it.
//
//   test_support::Capture_Channel channel;
//   int rc = handler.handle_object(channel.weak(), test_support::make_request("hadoop.fs", params));
//   channel.error_code(), channel.error_message(), channel.result() ...

#include <memory>
#include <string>
#include <vector>

#include "host/jsonrpc/json_rpc_channel.h"
#include "host/jsonrpc/json_rpc_object.h"

namespace test_support {

// A request with id 1 (or `id`).
JSON_RPC_Object_var make_request(const std::string& method, const json_spirit::Value& params,
                                 const json_spirit::Value& id = json_spirit::Value(1));

class Capture_Channel {
public:
  Capture_Channel();

  // What a handler gets; promotable while this object lives and until
  // hang_up().
  JSON_RPC_Channel_ptr weak() const { return JSON_RPC_Channel_ptr(strong_); }
  // The requester goes away: promotion fails from now on.
  void hang_up();

  // Everything sent, in order.
  const std::vector<JSON_RPC_Object_var>& sent() const;
  std::size_t count() const { return sent().size(); }

  // Of the last message sent: the response (null when the last was none).
  const JSON_RPC_Response* response() const;
  const JSON_RPC_Response_Error* error() const;
  // The error's code and message (0 and "" when the last was no error).
  int error_code() const;
  std::string error_message() const;
  // The response's result (null value when the last was no response).
  json_spirit::Value result() const;

  void clear();

private:
  struct State;
  class Channel;
  std::shared_ptr<State> state_;  // outlives the channel after hang_up()
  JSON_RPC_Channel_var strong_;
};

}  // namespace test_support

#endif
