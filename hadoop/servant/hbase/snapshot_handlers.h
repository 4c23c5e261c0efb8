#ifndef HADOOP_SERVANT_HBASE_SNAPSHOT_HANDLERS_H
#define HADOOP_SERVANT_HBASE_SNAPSHOT_HANDLERS_H

// "hadoop.hbase.import.snapshot": imports an exported snapshot into the
// cluster's HBase root and clones it into the target table (the clone only
// after a successful import; the imported snapshot stays either way).
// "hadoop.hbase.delete.snapshot": deletes a snapshot. Both answer
// {"success": true} or a JSON-RPC error, never "success" false.

#include "host/jsonrpc/json_rpc_handler.h"

namespace hbase {

class JSON_RPC_Import_Snapshot_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

class JSON_RPC_Delete_Snapshot_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

}  // namespace hbase

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_HBase_Import_Snapshot_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_Import_Snapshot_Servant_Handler(void* handler);
JSON_RPC_Handler* _make_JSON_RPC_HBase_Delete_Snapshot_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_Delete_Snapshot_Handler(void* handler);
}

#endif
