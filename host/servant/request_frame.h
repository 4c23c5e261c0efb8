#ifndef HOST_SERVANT_REQUEST_FRAME_H
#define HOST_SERVANT_REQUEST_FRAME_H

// The steps every servant request handler takes before its own work, and
// its one reply. `open` accepts only a request, promotes the channel (a
// requester that has gone gets nothing), prepares the response without
// throwing, and requires object params; each refusal is answered (or, for a
// non-request or a gone requester, not) and leaves the frame's status as
// the handler's return value.
//
//   Request_Frame frame;
//   if (!frame.open(sender, obj, "Invalid request, params must be object"))
//     return frame.status();
//   ... load frame.params(), do the work ...
//   return ok ? frame.reply(result) : frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to ...");

#include <ace/Log_Msg.h>

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_channel.h"
#include "host/jsonrpc/json_rpc_object.h"

class Request_Frame {
public:
  // False when the frame already answered (or had to stay silent); then
  // status() is what the handler returns.
  bool open(JSON_RPC_Channel_ptr sender, const JSON_RPC_Object_var& obj, const char* params_message);

  const json_spirit::Value& params() const { return request_->params; }
  int status() const { return status_; }

  // Sends `result` as the response; the send's result.
  int reply(json_spirit::Value result);
  // Sends an error with null data; the send's result.
  int fail(int code, const char* message);
  // Sends an error with null data and keeps the send's result as status();
  // false, for handlers that refuse a request while opening it.
  bool refuse(int code, const char* message);

  // open, then `record.load(params())`; a load failure logs
  // `load_log_line` (when given) and is refused -32602 with `load_error`.
  template <class Record>
  bool open_loaded(JSON_RPC_Channel_ptr sender, const JSON_RPC_Object_var& obj, const char* params_message,
                   Record& record, const char* load_log_line, const char* load_error)
  {
    if (!open(sender, obj, params_message))
      return false;
    if (record.load(params()))
      return true;
    if (load_log_line != nullptr)
      ACE_ERROR((LM_ERROR, ACE_TEXT("%s"), load_log_line));
    return refuse(JSON_RPC_INVALID_PARAMS, load_error);
  }

private:
  JSON_RPC_Request* request_ = nullptr;
  JSON_RPC_Channel_var channel_;
  JSON_RPC_Object_var response_;
  int status_ = -1;
};

#endif
