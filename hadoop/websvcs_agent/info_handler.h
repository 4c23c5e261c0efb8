#ifndef HADOOP_WEBSVCS_AGENT_INFO_HANDLER_H
#define HADOOP_WEBSVCS_AGENT_INFO_HANDLER_H

// "hadoop.info": the state of one cluster (hadoop_info.h). Params:
//
//   {"uuid": cluster uuid, "namenodes": [NameNode records],
//    "scope": "summary" | "detailed" (absent: "detailed")}
//
// Unreadable params, or a cluster or NameNode uuid that is not a plain id,
// are answered -32602 "Invalid requests"; another scope -32602 "Invalid
// Hadoop info scope, cluster_uuid=..."; a failure -32603 "Failed to get
// Hadoop summary|detailed info, cluster_uuid=...". Stateless: one handler
// serves any number of requests at once.

#include "host/jsonrpc/json_rpc_thread_handler.h"

class JSON_RPC_Hadoop_Info_Handler : public JSON_RPC_Thread_Handler {
public:
  ~JSON_RPC_Hadoop_Info_Handler() override;

  int handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj) override;
};

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_Hadoop_Info_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hadoop_Info_Handler(void* handler);
}

#endif
