#ifndef HOST_SERVANT_INSTALLED_SERVANT_H
#define HOST_SERVANT_INSTALLED_SERVANT_H

// One request to a servant installed the product's way: program "starter"
// with the configuration /etc/opt/kelvora/vantrel3/$COMPONENT/servant/NAME/svc.conf
// (servant.h tells how the call runs). Callers in the agent and in the
// modules it loads share it, so that both reach a servant alike.

#include <string>

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_object.h"
#include "host/servant/log_msg_callback.h"

// A request of `method` with a copy of `params`; null, with errno ENOMEM
// and nothing logged, when it cannot be allocated. Made apart from the call
// so that a caller can tell no memory from no reply.
JSON_RPC_Object_var make_servant_request(const char* method, const json_spirit::Value& params);

// Sends `request` (from make_servant_request) to the servant `name` and
// waits for its reply: a response or an error response, or null when none
// came (logged by the call). The servant's log lines go to
// `log_msg_callback` (to this process's log when it is empty).
JSON_RPC_Object_var call_installed_servant(const char* name, const JSON_RPC_Object_var& request,
                                           ACE_Log_Msg_Callback_var log_msg_callback);

// The configuration path of the servant `name`, with the product root
// mapped as every path of the host is.
std::string installed_servant_conf(const char* name);

// How a servant's reply ended.
enum class Servant_Outcome { RESULT, ERROR_REPLY, NO_REPLY };

// Takes a reply apart: a response moves its result into `value`; an error
// response moves its data into `value` and its message into `message`;
// anything else (null, a request) is NO_REPLY and leaves both alone.
Servant_Outcome take_servant_reply(JSON_RPC_Object* reply, json_spirit::Value& value, std::string& message);

#endif
