/*
 * Builds an error reply on the heap and passes it to the channel's own send; when allocation fails
 * it sets errno to ENOMEM and returns -1 without sending anything.
 */
#include "host/jsonrpc/json_rpc_channel.h"

#include <ace/Log_Msg.h>

#include <new>

JSON_RPC_Channel::~JSON_RPC_Channel() = default;

int JSON_RPC_Channel::send_error(int code, const json_spirit::Value& id, const char* message,
                                 const json_spirit::Value& data)
{
  auto* error = new (std::nothrow)
      JSON_RPC_Response_Error(code, id, message != nullptr ? message : json_rpc_error_text(code), data);
  if (error == nullptr) {
    errno = ENOMEM;
    ACE_ERROR((LM_ERROR, "%N:%l: no memory for the error reply %d.\n", code));
    return -1;
  }
  return send(JSON_RPC_Object_var(error));
}
