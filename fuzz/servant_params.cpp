// The params loading of every servant method, reached the way the servant
// reaches it: a JSON-RPC frame whose method picks the reader. Each reader
// only reads and checks (no environment applied, no peer asked), so any
// frame either is refused or yields a request record.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "hadoop/common/hbase/list_param.h"
#include "hadoop/common/hbase/snapshot_param.h"
#include "hadoop/common/hbase/table_param.h"
#include "hadoop/common/hbase/wal_param.h"
#include "hadoop/common/hive/base_param.h"
#include "hadoop/common/hive/hive_restore_param.h"
#include "hadoop/common/hive/repl_params.h"
#include "hadoop/common/test_servant_param.h"
#include "hadoop/servant/hdfs/hadoop_fs_handler.h"
#include "hadoop/servant/hdfs/hdfs_backup_handler.h"
#include "hadoop/servant/hdfs/restore_handler.h"
#include "host/jsonrpc/json_rpc_codec.h"

namespace {

using Params_Reader = std::function<void(const json_spirit::Object&)>;

// The Hive and HBase handlers load one record from the whole params.
template <class Param>
Params_Reader record_loader()
{
  return [](const json_spirit::Object& p) {
    Param param;
    param.load(json_spirit::Value(p));
  };
}

const std::map<std::string, Params_Reader>& readers()
{
  static const std::map<std::string, Params_Reader> table = {
    {"hadoop.backup",
     [](const json_spirit::Object& p) {
       JSON_RPC_Hadoop_Backup_Handler handler;
       handler.read_params(p);
     }},
    {"hadoop.restore",
     [](const json_spirit::Object& p) {
       JSON_RPC_Hadoop_Restore_Handler handler;
       if (handler.read_params(p))
         handler.collect_set_params(p);
     }},
    {"hadoop.fs",
     [](const json_spirit::Object& p) {
       Hadoop_FS_Params fs;
       fs.read(p);
     }},
    {"hadoop.servant.test",
     [](const json_spirit::Object& p) {
       hadoop::Test_Servant_Param param;
       if (param.load(json_spirit::Value(p)))
         param.dump();
     }},
    {"hadoop.hive.repl.backup",
     [](const json_spirit::Object& p) {
       hive::Repl_Dump_Param param;
       if (param.load(json_spirit::Value(p)))
         param.dump();
     }},
    {"hadoop.hive.repl.restore",
     [](const json_spirit::Object& p) {
       hive::Hive_Restore_Params params;
       if (!params.load(json_spirit::Value(p)))
         return;
       for (const json_spirit::Value& item : params.restore_params) {
         hive::Hive_Restore_Param param;
         if (param.load(item))
           param.dump();
       }
     }},
    {"hadoop.hive.list", record_loader<hive::List_Param>()},
    {"hadoop.hive.drop", record_loader<hive::Drop_Param>()},
    {"hadoop.hive.msck.repair", record_loader<hive::MSCK_Repair_Param>()},
    {"hadoop.hbase.list", record_loader<hbase::List_Param>()},
    {"hadoop.hbase.create.namespace", record_loader<hbase::Create_Namespace_Param>()},
    {"hadoop.hbase.drop.table", record_loader<hbase::Drop_Table_Param>()},
    {"hadoop.hbase.load.incr.hfile", record_loader<hbase::Load_Incr_HFile_Param>()},
    {"hadoop.hbase.import.snapshot", record_loader<hbase::Import_Snapshot_Param>()},
    {"hadoop.hbase.delete.snapshot", record_loader<hbase::Delete_Snapshot_Param>()},
    {"hadoop.hbase.export.snapshot", record_loader<hbase::Snapshot_Param>()},
    {"hadoop.hbase.wal.roll", record_loader<hbase::WAL_Roll_Param>()},
    {"hadoop.hbase.wal.replay", record_loader<hbase::Replay_WAL_Log_Param>()},
  };
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  JSON_RPC_Object_var obj;
  std::string why;
  if (!json_rpc_from_text(std::string(reinterpret_cast<const char*>(data), size), obj, why))
    return 0;
  const JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  if (request == nullptr || request->params.type() != json_spirit::obj_type)
    return 0;
  auto reader = readers().find(request->method);
  if (reader != readers().end())
    reader->second(request->params.get_obj());
  return 0;
}
