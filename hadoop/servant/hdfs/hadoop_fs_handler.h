#ifndef HADOOP_SERVANT_HDFS_HADOOP_FS_HANDLER_H
#define HADOOP_SERVANT_HDFS_HADOOP_FS_HANDLER_H

// "hadoop.fs": list, remove (recursively) or rename an HDFS path over
// WebHDFS. Params:
//   {"op": "ls" (default) | "rm" | "rename", "path": "...", "target_path": "..." (rename),
//    "cluster": {...cluster record...}, "env": {...Servant_ENV...}}
// Replies: "ls" an array of entry objects, "rm" and "rename" true.
// Each request applies its own "env" and rebinds the WebHDFS client to its
// own cluster; the environment stays in the process afterwards.

#include <string>

#include "hadoop/common/hdfs_manager.h"
#include "host/jsonrpc/json_rpc_handler.h"

class JSON_RPC_Hadoop_FS_Handler : public JSON_RPC_Handler {
public:
  JSON_RPC_Hadoop_FS_Handler();
  ~JSON_RPC_Hadoop_FS_Handler() override;

  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  int handle_ls(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, const std::string& path);
  int handle_rm(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, const std::string& path);
  int handle_rename(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, const std::string& path,
                    const std::string& target_path);

private:
  // Sends `result` as the response to `request`.
  int send_result(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, json_spirit::Value result);

  HDFS_Manager mgr_;
};

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_Hadoop_FS_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hadoop_FS_Handler(void* handler);
}

#endif
