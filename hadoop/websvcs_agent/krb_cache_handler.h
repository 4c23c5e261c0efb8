#ifndef HADOOP_WEBSVCS_AGENT_KRB_CACHE_HANDLER_H
#define HADOOP_WEBSVCS_AGENT_KRB_CACHE_HANDLER_H

// "hadoop.krb.cache": drops the Kerberos credential caches the agent keeps
// for one cluster (its "http.ccache" and then its "hdfs.ccache"; a missing
// one counts as removed). Params:
//
//   {"action": "remove", "cluster_uuid": ...}
//
// Params that are not an object: -32602 "Invalid request, params must be
// object"; a key missing or not text, or a cluster uuid that is not a plain
// id (an empty one included): -32602 "Invalid requests"; another action:
// -32602 "Unknown action on 'hadoop.krb.cache' request"; a cache that
// cannot be removed: -32602 "Failed to remove ccache of krb5.". Success is a
// response with a null result. Stateless.

#include "host/jsonrpc/json_rpc_thread_handler.h"

class JSON_RPC_Hadoop_KRB_Cache_Handler : public JSON_RPC_Thread_Handler {
public:
  ~JSON_RPC_Hadoop_KRB_Cache_Handler() override;

  int handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj) override;
};

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_Hadoop_KRB_Cache_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hadoop_KRB_Cache_Handler(void* handler);
}

#endif
