// The backup server's JSON-RPC answers, read by the module's lookups of the
// records it keeps (clusters, Hive and HBase services, instances). "@ID@" in
// a seed stands for the id of the request being answered.

#include <cstdint>
#include <string>

#include "fuzz/support/canned_http_server.h"
#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/reply_input.h"
#include "hadoop/common/hadoop_instance.h"
#include "hadoop/common/hadoop_query.h"
#include "hadoop/common/hbase/hbase_info.h"
#include "hadoop/common/hive/hive_info.h"
#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  static fuzz::Canned_HTTP_Server peer;
  static bool const configured = [] {
    WebSocket_Options::instance()->host("127.0.0.1");
    WebSocket_Options::instance()->port(peer.port());
    WebSocket_Options::instance()->ssl(false);
    Host_Manager::instance()->access_key("fuzz-access-key");
    return true;
  }();
  (void)configured;
  fuzz::Reply_Input in;
  if (!fuzz::read_reply_input(data, size, 6, in))
    return 0;
  peer.answer(in.status, in.body);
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
