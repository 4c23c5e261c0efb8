#ifndef HADOOP_SERVANT_HDFS_RESTORE_HANDLER_H
#define HADOOP_SERVANT_HDFS_RESTORE_HANDLER_H

// "hadoop.restore": restores one backup set into HDFS. Reads the request
// and backup-set parameters, applies the request's "env", caps the
// replication by the live DataNodes the NameNode reports, and runs the
// backup-set reader with one HDFS restore callback (and connection) per
// channel, reporting progress and learning of cancellation through the
// job's activity record. Replies with an empty object, or -32602 for bad
// parameters and -32603 when the restore fails.

#include <cstddef>
#include <cstdint>
#include <string>

#include "client_io/client_io_base.h"
#include "hadoop/common/cluster_info.h"
#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/common/path_convert.h"
#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_handler.h"

class JSON_RPC_Hadoop_Restore_Handler : public JSON_RPC_Handler {
public:
  JSON_RPC_Hadoop_Restore_Handler();
  ~JSON_RPC_Hadoop_Restore_Handler() override;

  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  // Request parameters; applies "env" and caps the replicas.
  bool collect_params(const json_spirit::Object& params);
  // Reads and checks the request parameters without acting on them (no
  // environment applied, no NameNode asked). False, logged, when one is
  // missing, mistyped or refused.
  bool read_params(const json_spirit::Object& params);
  // Backup-set parameters.
  bool collect_set_params(const json_spirit::Object& params);
  // Runs the restore; `result` stays empty.
  bool execute_restore(json_spirit::Object& result);

private:
  // The requested replicas, capped by the live DataNodes; 0 (the cluster's
  // choice) when the NameNode cannot tell. Throws when the bean lacks
  // "NumLiveDataNodes".
  void cap_replicas(std::int16_t requested);

  std::string pool_uuid_;
  std::string location_;
  std::string definition_uuid_;
  std::string backup_host_uuid_;
  std::string backup_minor_resource_id_;
  std::string restore_type_;
  Path_Converter_Params path_conv_params_;
  std::uint32_t existing_policy_ = 0;
  std::uint32_t incarnation_ = 0;
  std::int64_t backup_seq_ = 0;
  std::size_t channels_ = 1;
  std::size_t concurrent_ = 1;
  bool standalone_ = false;
  bool clear_hive_partitions_ = true;
  const json_spirit::Array* entries_ = nullptr;
  Cluster_Info cluster_info_;
  Client_IO_Base::Options io_opts_;
  hadoop::Servant_ENV env_;
  std::int16_t requested_replicas_ = 0;
  std::int16_t replicas_ = 0;
  std::string uri_prefix_;
};

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_Hadoop_Restore_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_Hadoop_Restore_Handler(void* handler);
}

#endif
