#ifndef HADOOP_SERVANT_HBASE_WAL_REPLAY_HANDLER_H
#define HADOOP_SERVANT_HBASE_WAL_REPLAY_HANDLER_H

// "hadoop.hbase.wal.replay": for every table of the request, several at a
// time, runs WALPlayer over the archived WALs of the table's window and
// writes its changes as HFiles into <export_dir_path>/<namespace>/<table>.
// Replies with the replayed and the failed tables, each in the order they
// finished; "success" is true only when every table was replayed. A job
// being cancelled stops further tables from starting (those are in neither
// list).
//
// One request at a time per handler object: the request's records live in
// members, emptied at the start of each request.

#include <ace/Thread_Mutex.h>

#include "hadoop/common/hbase/wal_param.h"
#include "host/jsonrpc/json_rpc_handler.h"
#include "models/task/task_base.h"

namespace hbase {

class JSON_RPC_WAL_Replay_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  // One table, on a worker thread: CODE_SUCCESS or CODE_FAILED.
  Task_Base::Error handle_item(const Replay_WAL_Log_Param::Item& item);

private:
  Replay_WAL_Log_Param wal_param_;
  Replay_WAL_Log_Result wal_result_;
  ACE_Thread_Mutex mutex_;  // over wal_result_ while the workers run
};

}  // namespace hbase

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_HBase_WAL_Replay_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_WAL_Replay_Servant_Handler(void* handler);
}

#endif
