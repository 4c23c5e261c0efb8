// What the "hadoop" servant answers to the job side's Hive and HBase
// requests (and the agent's connection tests), read as the job side reads
// it. The first byte picks the
// request whose answer this is; the rest is the servant's JSON-RPC reply
// frame. Every reader takes the frame apart as the servant calls do (a task
// reply through get_servant_result, a direct call's through
// take_servant_reply) and then reads the result or, for an error reply,
// logs its data with the secrets masked.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/text_input.h"
#include "hadoop/common/hbase/hbase_param.h"
#include "hadoop/common/hbase/list_param.h"
#include "hadoop/common/hbase/snapshot_param.h"
#include "hadoop/common/hbase/wal_param.h"
#include "hadoop/common/hive/base_param.h"
#include "hadoop/common/hive/repl_params.h"
#include "hadoop/job/hbase/region_server_wal_collector.h"
#include "hadoop/job/hive/hive_servant_helpers.h"
#include "hadoop/job/hive/hive_servant_tasks.h"
#include "hadoop/websvcs_agent/test_handler.h"
#include "host/json/json_text.h"
#include "host/jsonrpc/json_rpc_codec.h"
#include "host/servant/installed_servant.h"

namespace {

// A task's reply, read as the connection test counts it and as the Hive
// backup reads a dump task's outcome. Each reader takes the result out of
// the reply, so each gets its own copy.
void read_task_reply(const std::string& frame)
{
  JSON_RPC_Object_var reply;
  std::string why;
  if (!json_rpc_from_text(frame, reply, why))
    return;
  std::atomic<int> passed{0};
  JSON_RPC_Hadoop_Test_Handler::handle_result(reply, passed);

  json_spirit::Object result;
  json_rpc_from_text(frame, reply, why);
  if (hive::servant_task_outcome(reply, result) != Task_Base::CODE_SUCCESS)
    return;
  const json_spirit::Array* items = json_spirit::object_get_array(result, "results");
  if (items == nullptr)
    return;
  for (const json_spirit::Value& item : *items) {
    hive::Repl_Dump_Result dumped;
    if (item.type() == json_spirit::obj_type && !dumped.load(item))
      break;
  }
}

// The names of a region-server listing, read both as WAL files and as
// server directories.
void read_wal_listing(const json_spirit::Value& listing)
{
  if (listing.type() != json_spirit::array_type)
    return;
  for (const json_spirit::Value& entry : listing.get_array()) {
    if (entry.type() != json_spirit::obj_type)
      continue;
    for (bool with_time : {true, false}) {
      std::string decoded;
      hbase::Region_Server_WAL_Collector::Name_Item item;
      if (hbase::Region_Server_WAL_Collector::parse_filename(entry.get_obj(), with_time, decoded, item))
        item.region_server_name();
    }
  }
}

// A direct call's result, by the request it answers.
void read_result(std::uint8_t pick, const json_spirit::Value& result)
{
  switch (pick) {
    case 0: {
      std::set<std::string> names;
      hive::servant::read_database_names(result, names);
      break;
    }
    case 1: {
      hive::Drop_Result dropped;
      hive::MSCK_Repair_Result repaired;
      dropped.load(result);
      repaired.load(result);
      break;
    }
    case 2: {
      hbase::List_Result listed;
      std::set<std::string> names;
      if (hbase::load_listing(result, listed)) {
        listed.namespaces_to_set(names);
        listed.tables_to_set(names);
      }
      break;
    }
    case 3: {
      hbase::Snapshot_Result exported;
      exported.load(result);
      break;
    }
    case 4: {
      hbase::Replay_WAL_Log_Result replayed;
      replayed.load(result);
      break;
    }
    case 5: {
      hbase::Base_Result done;
      done.load(result);
      break;
    }
    default:
      read_wal_listing(result);
      break;
  }
}

const std::uint8_t READERS = 8;  // read_result's picks and the task replies

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  std::uint8_t pick = 0;
  std::string frame;
  if (!fuzz::read_picked_text(data, size, pick, frame))
    return 0;
  pick %= READERS;
  if (pick == READERS - 1) {
    read_task_reply(frame);
    return 0;
  }
  JSON_RPC_Object_var reply;
  std::string why;
  if (!json_rpc_from_text(frame, reply, why))
    return 0;
  json_spirit::Value value;
  std::string message;
  switch (take_servant_reply(reply.get(), value, message)) {
    case Servant_Outcome::RESULT:
      read_result(pick, value);
      break;
    case Servant_Outcome::ERROR_REPLY:
      JSON_Dump(value, false, JSON_Dump::SECRETS_MASKED).c_str();
      break;
    case Servant_Outcome::NO_REPLY:
      break;
  }
  return 0;
}
