#ifndef HADOOP_SERVANT_HBASE_TABLE_HANDLERS_H
#define HADOOP_SERVANT_HBASE_TABLE_HANDLERS_H

// The requests that change tables and namespaces of the target HBase of a
// restore, each answered {"success": true} or a JSON-RPC error:
//   "hadoop.hbase.create.namespace"  every namespace in one shell run
//   "hadoop.hbase.drop.table"        disable, then (only then) drop
//   "hadoop.hbase.load.incr.hfile"   bulk load of a table's HFiles; a load
//                                    that found no files counts as done
// and the one whose outcome is the result itself:
//   "hadoop.hbase.wal.roll"          {"success": false} when the roll failed

#include "host/jsonrpc/json_rpc_handler.h"

namespace hbase {

class JSON_RPC_Create_Namespace_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

class JSON_RPC_Drop_Table_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

class JSON_RPC_Load_Incr_HFile_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

class JSON_RPC_WAL_Roll_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

}  // namespace hbase

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_HBase_Create_Namespace_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_Create_Namespace_Handler(void* handler);
JSON_RPC_Handler* _make_JSON_RPC_HBase_Drop_Table_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_Drop_Table_Servant_Handler(void* handler);
JSON_RPC_Handler* _make_JSON_RPC_HBase_Load_Incr_HFile_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_Load_Incr_HFile_Handler(void* handler);
JSON_RPC_Handler* _make_JSON_RPC_HBase_WAL_Roll_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_WAL_Roll_Servant_Handler(void* handler);
}

#endif
