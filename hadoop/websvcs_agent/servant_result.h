#ifndef HADOOP_WEBSVCS_AGENT_SERVANT_RESULT_H
#define HADOOP_WEBSVCS_AGENT_SERVANT_RESULT_H

// Reading the reply of a servant call made through the host's
// Servant_Task_Scheduler. Management handlers and job-side servant calls
// share it, so a servant's answer is turned into a result, or into exactly
// one log line, in one place.

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_object.h"

namespace hadoop {

// True when `result` now holds the reply's result object; the reply gets
// the caller's former content of `result` in exchange. False, with one log
// line and `result` untouched, for no reply, an error reply (its code and
// message are logged, its data is not read), a result that is not an
// object, or a message that is not a response at all. Never throws.
bool get_servant_result(JSON_RPC_Object_var reply, json_spirit::Object& result);

}  // namespace hadoop

#endif
