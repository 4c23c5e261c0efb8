#ifndef HADOOP_SERVANT_HIVE_RESTORE_HANDLER_H
#define HADOOP_SERVANT_HIVE_RESTORE_HANDLER_H

// "hadoop.hive.repl.restore": for each database item, in order, REPL LOAD
// of its restored dump into "target_db_name", then, when the database has
// tables, the data restored under "target_location" at the database's
// backup-time path takes the place of the directory REPL LOAD made (see
// location_swap.h for when that directory may be replaced). {"code": 0}
// when every item is done; the first failing item ends the request with its
// error, earlier items staying restored. Keeps the request in its members:
// one request at a time.

#include <string>

#include "hadoop/common/hdfs_manager.h"
#include "hadoop/common/hive/hive_restore_param.h"
#include "host/jsonrpc/json_rpc_handler.h"

class Request_Frame;

namespace hive {
namespace restore {

class Hive_Restore_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

private:
  // The reply for one item, or -2 when the item is done and the request goes on.
  int restore_item(Request_Frame& frame, const json_spirit::Value& item, const std::string& target_location);
  // What Hive says before REPL LOAD: whether the target exists, where
  // "default" lives.
  bool survey(bool& existed, std::string& default_location) const;
  bool repl_load(std::string& location, std::size_t& tables) const;

  Hive_Restore_Param servant_param_;
  Hive_Restore_Params hive_params_;
  HDFS_Manager mgr_;
};

}  // namespace restore
}  // namespace hive

extern "C" {
JSON_RPC_Handler* _make_Hadoop_Hive_Restore_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_Hadoop_Hive_Restore_Handler(void* handler);
}

#endif
