#ifndef HADOOP_SERVANT_HIVE_QUERY_HANDLERS_H
#define HADOOP_SERVANT_HIVE_QUERY_HANDLERS_H

// The read-only Hive requests:
//   "hadoop.hive.list"  the databases ({"databases": [{"name"}...]}, without
//                       "default") or the tables of "database"
//                       ({"tables": [{"name"}...]}), through the client kind
//                       the request names
//   describe            {"location": the path of the database's location}
// A client that cannot be opened is answered -32603 "Failed to connect
// hive." by the list too: the caller waits for an answer.

#include "host/jsonrpc/json_rpc_handler.h"

namespace hive {

class JSON_RPC_List_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

class JSON_RPC_Desc_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

}  // namespace hive

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_Hive_List_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hive_List_Servant_Handler(void* handler);
JSON_RPC_Handler* _make_JSON_RPC_Hive_Desc_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hive_Desc_Servant_Handler(void* handler);
}

#endif
