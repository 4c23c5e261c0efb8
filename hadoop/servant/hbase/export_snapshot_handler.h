#ifndef HADOOP_SERVANT_HBASE_EXPORT_SNAPSHOT_HANDLER_H
#define HADOOP_SERVANT_HBASE_EXPORT_SNAPSHOT_HANDLER_H

// "hadoop.hbase.export.snapshot": for every table of the request, several
// at a time, takes an HBase snapshot, exports it with ExportSnapshot into
// <export_snapshot_dir_path>/<snapshot> and deletes the snapshot again
// (whatever the export did). Replies with the exported tables in the order
// they finished; "success" is true only when every table was exported. A
// job being cancelled stops further tables from starting.
//
// One request at a time per handler object: the request's records live in
// members, emptied at the start of each request.

#include <ace/Thread_Mutex.h>

#include "hadoop/common/hbase/snapshot_param.h"
#include "host/jsonrpc/json_rpc_handler.h"
#include "models/task/task_base.h"

namespace hbase {

class JSON_RPC_Export_Snapshot_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  // One table, on a worker thread: CODE_SUCCESS or CODE_FAILED.
  Task_Base::Error handle_snapshot_item(const Snapshot_Param::Item& item);

private:
  Snapshot_Param param_;
  Snapshot_Result result_;
  ACE_Thread_Mutex mutex_;  // over result_ while the workers run
};

}  // namespace hbase

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_HBase_Export_Snapshot_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_Export_Snapshot_Servant_Handler(void* handler);
}

#endif
