#ifndef HADOOP_SERVANT_HIVE_REPL_HANDLERS_H
#define HADOOP_SERVANT_HIVE_REPL_HANDLERS_H

// Hive replication requests.
//   "hadoop.hive.repl.backup"  metadata-only REPL DUMP of "databases":
//                              {"code": 0, "results": [one dump result per
//                              database]}; a dump that fails as a whole
//                              (no client, HiveServer2 gone) is answered
//                              -32603 "Failed to exec repl dump."
//   replication with cancellation, by "type":
//     "dump"  the same dump answered with the bare array of results; a job
//             being canceled (activity state 8, asked before each
//             database) is answered -32603 "Canceled dumping database.",
//             never with the entries made so far as if they were all
//     "load"  REPL LOAD of "dir_path" into "target_db_name", not started
//             once the job is being canceled: {"success": true, "tables"}
// The second handler keeps the job's activity record mapped between
// requests and so serves one request at a time.

#include "host/job/job_activity.h"
#include "host/jsonrpc/json_rpc_handler.h"

namespace hive {
namespace backup {

class Hive_Backup_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;
};

}  // namespace backup

class JSON_RPC_Repl_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

private:
  Job_Activity_Handle act_;
};

}  // namespace hive

extern "C" {
JSON_RPC_Handler* _make_Hadoop_Hive_Backup_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_Hadoop_Hive_Backup_Handler(void* handler);
JSON_RPC_Handler* _make_JSON_RPC_Hive_Repl_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hive_Repl_Servant_Handler(void* handler);
}

#endif
