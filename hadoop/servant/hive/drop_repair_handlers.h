#ifndef HADOOP_SERVANT_HIVE_DROP_REPAIR_HANDLERS_H
#define HADOOP_SERVANT_HIVE_DROP_REPAIR_HANDLERS_H

// The Hive requests that change the service:
//   "hadoop.hive.drop"         clears the database's replication policy,
//                              then drops it with its tables, unless the
//                              job ("job_def_id") is being canceled by then;
//                              {"name", "success": true}
//   "hadoop.hive.msck.repair"  MSCK REPAIR of every table of every database
//                              of "dbs", going on past a failed database;
//                              {"success": true} only when none failed
// The drop handler keeps the job's activity record mapped between requests
// and so serves one request at a time.

#include "host/job/job_activity.h"
#include "host/jsonrpc/json_rpc_handler.h"

namespace hive {

class JSON_RPC_Drop_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

private:
  Job_Activity_Handle act_;
};

class JSON_RPC_MSCK_Repair_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

}  // namespace hive

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_Hive_Drop_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hive_Drop_Servant_Handler(void* handler);
JSON_RPC_Handler* _make_JSON_RPC_Hive_MSCK_Repair_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hive_MSCK_Repair_Servant_Handler(void* handler);
}

#endif
