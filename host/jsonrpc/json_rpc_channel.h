#ifndef HOST_JSONRPC_JSON_RPC_CHANNEL_H
#define HOST_JSONRPC_JSON_RPC_CHANNEL_H

// The way back to whoever sent a request. A dispatcher owns the channel
// through a strong pointer for as long as the requester can be answered and
// hands handlers a weak one; a handler promotes it before replying:
//
//   JSON_RPC_Channel_var channel(sender);   // sender: JSON_RPC_Channel_ptr
//   if (channel.null()) ... the requester has gone: send nothing, return -1
//
// and keeps the strong pointer until it has replied.

#include <ace/Bound_Ptr.h>
#include <ace/Thread_Mutex.h>

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_object.h"

class JSON_RPC_Channel {
public:
  virtual ~JSON_RPC_Channel();

  // Sends one message (a response or an error response to the request the
  // channel was opened for). 0 when it went out, -1 when it could not.
  virtual int send(JSON_RPC_Object_var obj) = 0;

  // Sends an error response with the code, the request's id, the message
  // (null: the code's standard text, json_rpc_error_text) and the data
  // (json_spirit::Value::null for none). The result is send's.
  int send_error(int code, const json_spirit::Value& id, const char* message, const json_spirit::Value& data);

  // Handlers that hold the data in a variable of their own reach this one.
  int send_error(int code, const json_spirit::Value& id, const char* message, json_spirit::Value& data)
  {
    return send_error(code, id, message, static_cast<const json_spirit::Value&>(data));
  }
};

typedef ACE_Strong_Bound_Ptr<JSON_RPC_Channel, ACE_Thread_Mutex> JSON_RPC_Channel_var;
typedef ACE_Weak_Bound_Ptr<JSON_RPC_Channel, ACE_Thread_Mutex> JSON_RPC_Channel_ptr;

#endif
