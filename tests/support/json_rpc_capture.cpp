/*
 * Lets a test call a JSON-RPC request handler in-process and inspect what it sends back.
 * make_request builds the request object. Capture_Channel hands the handler a weak channel, and
 * each send appends to a list in a State that both the capture and the inner Channel share.
 * Because the inner Channel holds the State too, the list stays readable after hang_up() drops the
 * channel. All the accessors below look only at the last message in that list.
 */
#include "tests/support/json_rpc_capture.h"

#include <mutex>

namespace test_support {

JSON_RPC_Object_var make_request(const std::string& method, const json_spirit::Value& params,
                                 const json_spirit::Value& id)
{
  auto* request = new JSON_RPC_Request();
  request->method = method;
  request->params = params;
  request->id = id;
  return JSON_RPC_Object_var(request);
}

struct Capture_Channel::State {
  std::mutex mutex;
  std::vector<JSON_RPC_Object_var> sent;
};

class Capture_Channel::Channel : public JSON_RPC_Channel {
public:
  explicit Channel(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // Records every object the handler sends, in arrival order, and always reports success to the
  // handler with 0.
  int send(JSON_RPC_Object_var obj) override
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->sent.push_back(obj);
    return 0;
  }

private:
  std::shared_ptr<State> state_;
};

// strong_ is the capture's only strong reference to the channel, so pointers from weak() can be
// promoted only while it is set.
Capture_Channel::Capture_Channel() : state_(std::make_shared<State>()), strong_(new Channel(state_)) {}

void Capture_Channel::hang_up() { strong_ = JSON_RPC_Channel_var(); }

const std::vector<JSON_RPC_Object_var>& Capture_Channel::sent() const { return state_->sent; }

const JSON_RPC_Response* Capture_Channel::response() const
{
  // Only the last message is examined, so a response followed by an error reports no response
  // here.
  return sent().empty() ? nullptr : json_rpc_cast<JSON_RPC_Response>(sent().back());
}

const JSON_RPC_Response_Error* Capture_Channel::error() const
{
  return sent().empty() ? nullptr : json_rpc_cast<JSON_RPC_Response_Error>(sent().back());
}

int Capture_Channel::error_code() const { return error() != nullptr ? error()->code : 0; }

std::string Capture_Channel::error_message() const { return error() != nullptr ? error()->message : std::string(); }

json_spirit::Value Capture_Channel::result() const
{
  return response() != nullptr ? response()->result : json_spirit::Value();
}

// Clears the captured messages but keeps the channel, so the same handler can go on sending after
// a clear.
void Capture_Channel::clear() { state_->sent.clear(); }

}  // namespace test_support
