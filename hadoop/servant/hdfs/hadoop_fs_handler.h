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

#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/common/hdfs_manager.h"
#include "host/jsonrpc/json_rpc_handler.h"

// One request's parameters, read and checked before anything acts on them.
struct Hadoop_FS_Params {
  std::string op = "ls";
  std::string path;
  bool has_target_path = false;
  std::string target_path;
  json_spirit::Object cluster;
  hadoop::Servant_ENV env;

  // NULL when the parameters are usable; else the message the error reply
  // carries (code -32602), the reason logged.
  const char* read(const json_spirit::Object& params);
};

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
