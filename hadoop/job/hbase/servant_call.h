#ifndef HADOOP_JOB_HBASE_SERVANT_CALL_H
#define HADOOP_JOB_HBASE_SERVANT_CALL_H

// The job side's requests to the "hadoop" servant for HBase work: one
// place that sends, logs a failure with what came back, and reads the
// {"success": ...} replies of the HBase methods.

#include <string>

#include "host/json/value.h"
#include "host/servant/log_msg_callback.h"

namespace hbase {
namespace job {

// Sends `method` with `params`; the servant's log lines go to `log`. On
// failure logs `failure_format` at error priority; a "%s" in it takes the
// JSON text of what the call returned (an error reply's data).
bool call(const char* method, const json_spirit::Object& params, json_spirit::Value& result,
          const ACE_Log_Msg_Callback_var& log, const char* failure_format);

// As `call`, with a failure line that is a text of its own (no "%s"): what
// the call returned follows on a line of its own.
bool call_with_detail(const char* method, const json_spirit::Object& params, json_spirit::Value& result,
                      const ACE_Log_Msg_Callback_var& log, const char* failure_line);

// As `call_with_detail`, for methods that answer {"success": bool}: true
// only when the call worked and the reply says success (a reply without it
// is a failure, not logged again).
bool call_for_success(const char* method, const json_spirit::Object& params, const ACE_Log_Msg_Callback_var& log,
                      const char* failure_line);

}  // namespace job
}  // namespace hbase

#endif
