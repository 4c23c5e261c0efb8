#ifndef HADOOP_SERVANT_HDFS_HDFS_BACKUP_HANDLER_H
#define HADOOP_SERVANT_HDFS_HDFS_BACKUP_HANDLER_H

// "hadoop.backup": one HDFS backup. Reads the request and applies its
// servant environment, checks the cluster's free capacity when snapshots
// are asked for, takes the snapshots, runs the backup-set writer over HDFS
// (one connection per channel), removes the snapshots and replies with the
// completed backup-set metadata. Runs on the host's request thread.

#include <cstdint>
#include <string>
#include <vector>

#include "client_io/client_io_base.h"
#include "client_io/compression_method.h"
#include "hadoop/common/cluster_info.h"
#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/servant/hdfs/hadoop_metadata.h"
#include "host/jsonrpc/json_rpc_handler.h"

class JSON_RPC_Hadoop_Backup_Handler : public JSON_RPC_Handler {
public:
  JSON_RPC_Hadoop_Backup_Handler();
  ~JSON_RPC_Hadoop_Backup_Handler() override;

  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  // Reads the request (read_params), then applies its "env".
  bool collect_params(const json_spirit::Object& params);
  // Reads and checks the request without acting on it. False, logged, when
  // a parameter is missing, mistyped or refused.
  bool read_params(const json_spirit::Object& params);
  bool storage_enough();
  bool execute_backup(json_spirit::Object& result);

private:
  void reset();

  std::string pool_uuid_;
  std::string device_uuid_;
  std::string host_uuid_;
  std::string minor_resource_id_;
  std::string definition_uuid_;
  std::string uuid_;
  std::string subtype_;
  bool snapshot_ = false;
  std::uint64_t storage_reserved_bytes_ = 0;
  std::uint64_t storage_reserved_percent_ = 0;
  std::int64_t last_seq_ = 0;
  std::uint64_t channels_ = 1;
  std::string uri_prefix_;
  Compression_Method compression_ = COMPR_NONE;
  int compression_level_ = 1;
  Hadoop_Metadata metadata_;
  std::vector<std::string> entries_;
  std::vector<std::string> inclusion_;
  std::vector<std::string> exclusion_;
  Cluster_Info cluster_info_;
  Client_IO_Base::Options io_opts_;
  hadoop::Servant_ENV env_;
};

// Whether a request's "subtype" makes the writer's set incremental: the
// incremental and merge runs do; full, differential and unknown ones not.
bool subtype_is_incremental(const std::string& subtype);

#endif
