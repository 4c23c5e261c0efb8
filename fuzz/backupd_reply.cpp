// The backup server's JSON-RPC answers, read by the module's lookups of the
// records it keeps (clusters, Hive and HBase services, instances). "@ID@" in
// a seed stands for the id of the request being answered.

#include <cstdint>
#include <string>

#include "fuzz/support/backup_server.h"
#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/reply_input.h"
#include "hadoop/common/hadoop_instance.h"
#include "hadoop/common/hadoop_query.h"
#include "hadoop/common/hbase/hbase_info.h"
#include "hadoop/common/hive/hive_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  fuzz::Reply_Input in;
  if (!fuzz::read_reply_input(data, size, 6, in))
    return 0;
  fuzz::backup_server().answer(in.status, in.body);
  json_spirit::Object out;
  hive::Hive_Info hive;
  hbase::Info hbase;
  Hadoop_Instance instance;
  switch (in.call) {
    case 0: get_hadoop_cluster_info("cluster-1", out); break;
    case 1: get_hive_info("hive-1", hive); break;
    case 2: get_hbase_info("hbase-1", hbase); break;
    case 3: get_hive_info_from_resource("resource-1", hive); break;
    case 4: get_hbase_info_from_resource("resource-1", hbase); break;
    default: get_hadoop_instance("resource-1", instance); break;
  }
  return 0;
}
