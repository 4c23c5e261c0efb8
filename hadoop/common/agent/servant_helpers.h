#ifndef HADOOP_COMMON_AGENT_SERVANT_HELPERS_H
#define HADOOP_COMMON_AGENT_SERVANT_HELPERS_H

// One request to the "hadoop" servant: program "starter" with the servant
// configuration /etc/opt/kelvora/vantrel3/$COMPONENT/servant/hadoop/svc.conf.

#include <string>

#include "host/json/value.h"
#include "host/servant/log_msg_callback.h"

// Sends `method` with a copy of `params` and waits for the reply. A
// response: `result` becomes its result, true. An error response: `result`
// becomes its data (the alerts the servant attached), logged, false. No
// reply, or one of another kind: false. No memory for the request: false
// with errno ENOMEM, nothing sent and nothing logged. The servant's log
// lines go to `log_msg_callback` (to this process's log when it is empty).
bool execute_hadoop_servant(const char* method, const json_spirit::Object& params, json_spirit::Value& result,
                            ACE_Log_Msg_Callback_var log_msg_callback);

// {"cluster", "env", "op", "path"}: the params of a "hadoop.fs" request,
// which every job-side caller builds alike.
json_spirit::Object hadoop_fs_params(const json_spirit::Object& cluster, const json_spirit::Object& env,
                                     const char* op, const std::string& path);

// "hadoop.fs" rm of `path` (recursive). False when the servant did not
// remove it; not logged here (the caller names what the directory was).
bool remove_hdfs_path(const json_spirit::Object& cluster, const json_spirit::Object& env, const std::string& path,
                      ACE_Log_Msg_Callback_var log_msg_callback);

// The servant configuration path of the "hadoop" servant (under the product
// root when one is set).
std::string hadoop_servant_conf();

#endif
