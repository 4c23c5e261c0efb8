#ifndef HADOOP_WEBSVCS_AGENT_SERVANT_RESULT_H
#define HADOOP_WEBSVCS_AGENT_SERVANT_RESULT_H
// TEMPORARY stand-in until the shared reader lands on main.
#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_object.h"
bool get_servant_result(JSON_RPC_Object_var resp, json_spirit::Object& result);
#endif
