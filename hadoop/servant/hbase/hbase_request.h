#ifndef HADOOP_SERVANT_HBASE_HBASE_REQUEST_H
#define HADOOP_SERVANT_HBASE_HBASE_REQUEST_H

// The frame of the HBase servant handlers: the host's request checks, then
// the request's record loaded from its params (a failure is logged with the
// handler's own line, where it has one, and answered -32602 with its text),
// then the shell client of the record's HBase service. Operation failures
// are answered -32602 as well: the request named something the cluster
// refused.

#include <memory>

#include <ace/Log_Msg.h>

#include "hadoop/common/hbase/hbase_param.h"
#include "hadoop/hbase_client/shell_client.h"
#include "host/servant/request_frame.h"

namespace hbase {

// The params message of most HBase handlers.
extern const char* const PARAMS_MUST_BE_OBJECT;

// Opens the frame and loads `param`; false when the request was answered
// (or dropped) already, frame.status() being the handler's result.
template <class Param>
bool open_request(Request_Frame& frame, JSON_RPC_Channel_ptr sender, const JSON_RPC_Object_var& obj,
                  const char* params_message, Param& param, const char* load_log_line, const char* load_error)
{
  return frame.open_loaded(sender, obj, params_message, param, load_log_line, load_error);
}

// The shell client for the request; null (answered -32603) when it cannot
// be allocated.
std::unique_ptr<shell::Client> open_client(Request_Frame& frame, const Base_Param& param);

// open_request, then open_client: the client, or null when the request was
// answered (or dropped) already.
template <class Param>
std::unique_ptr<shell::Client> open_shell_request(Request_Frame& frame, JSON_RPC_Channel_ptr sender,
                                                  const JSON_RPC_Object_var& obj, const char* params_message,
                                                  Param& param, const char* load_log_line, const char* load_error)
{
  if (!open_request(frame, sender, obj, params_message, param, load_log_line, load_error))
    return nullptr;
  return open_client(frame, param);
}

// {"success": true}
json_spirit::Value success_result();

}  // namespace hbase

#endif
