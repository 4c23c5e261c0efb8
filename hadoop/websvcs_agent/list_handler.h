#ifndef HADOOP_WEBSVCS_AGENT_LIST_HANDLER_H
#define HADOOP_WEBSVCS_AGENT_LIST_HANDLER_H

// The browse request: lists an HDFS directory, the Hive databases or a
// database's tables, or the HBase namespaces or tables, through the
// "hadoop" servant. The agent resource named by "resource_uuid" chooses the
// listing by its instance kind ("hive", "hbase"; none, or no resource:
// HDFS); the cluster, Hive or HBase record comes from the backup server.
//
//   HDFS   {"host_uuid", "path", "op": "ls"}  -> "hadoop.fs"         -> {"files": [...]}
//   Hive   {"resource_uuid", "database"?}     -> "hadoop.hive.list"  -> the servant's object
//   HBase  {"resource_uuid", "type", "namespace"?} -> "hadoop.hbase.list" -> the servant's object
//
// Only the keys of a listing reach the servant (browse_keys.h). Failures:
// params not an object, or refused keys: -32602; the instance, the records
// or the servant call failing: -32603 with the step's text. Stateless.

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_thread_handler.h"

struct Hadoop_Instance;

namespace hive {
class List_Param;
}

class JSON_RPC_Hadoop_List_Handler : public JSON_RPC_Thread_Handler {
public:
  ~JSON_RPC_Hadoop_List_Handler() override;

  int handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj) override;

  // "env" and "cluster" (the record of "host_uuid") into `forwarded`.
  bool collect_hdfs_params(const json_spirit::Object& params, json_spirit::Object& forwarded) const;
  // database, env and info (the record of the instance's "hive_uuid").
  bool collect_hive_params(const Hadoop_Instance& instance, const json_spirit::Object& params,
                           hive::List_Param& param) const;
  // "info" (the record of the instance's "hbase_uuid") into `forwarded`.
  bool collect_hbase_params(const Hadoop_Instance& instance, json_spirit::Object& forwarded) const;

private:
  // Each answers the request through `response` (already made) or an error.
  int list_hdfs(JSON_RPC_Channel_var& sender, const JSON_RPC_Request& request, JSON_RPC_Object_var& response) const;
  int list_hive(JSON_RPC_Channel_var& sender, const JSON_RPC_Request& request, const Hadoop_Instance& instance,
                JSON_RPC_Object_var& response) const;
  int list_hbase(JSON_RPC_Channel_var& sender, const JSON_RPC_Request& request, const Hadoop_Instance& instance,
                 JSON_RPC_Object_var& response) const;
};

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_Hadoop_List_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hadoop_List_Handler(void* handler);
}

#endif
