// The backup server's answers to what the job side reads of it, through
// the host's clients and a loopback server: the restore chain ("hbase"
// "restore") and the last HBase set ("hbase" "catalogs"), each row loaded
// as the set it is; a set's incarnation; the Hive dump files ("hive"
// "backup_file") and the HBase snapshot tables ("hbase" "snapshot_table");
// the previous instance of a Hive, HBase or HDFS resource; a minor
// resource's entries. No retry budget, so an answer that is no answer ends
// the call at once. Input as for backupd_reply: the call, the
// HTTP status, the body ("@ID@" is the request's id).

#include <cstdint>
#include <string>
#include <vector>

#include "backup_set/backup_set.h"
#include "fuzz/support/backup_server.h"
#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/reply_input.h"
#include "hadoop/job/hadoop_minor_resource.h"
#include "hadoop/job/last_instance.h"
#include "hadoop/job/utils.h"
#include "host/catalog/catalog_operator.h"

namespace {

const int NO_RETRY = 0;
const unsigned CALLS = 10;

template <typename Set>
void load_rows(const json_spirit::Array& rows)
{
  for (const json_spirit::Value& row : rows) {
    Set set;
    set.load(row);
  }
}

void read_view(unsigned call)
{
  switch (call) {
    case 0: {
      json_spirit::Array rows;
      if (get_hadoop_backup_sets("catalog-1", "hbase", "restore", NO_RETRY, rows))
        load_rows<HBase_Backup_Set>(rows);
      break;
    }
    case 1: {
      json_spirit::Value body;
      json_spirit::Object const params{{"minor_resource_id", "res-1"}, {"resource_id", "res-1"}, {"limit", 1}};
      if (Catalog_Operator(-1, NO_RETRY).get_view("hbase", "catalogs", params, &body) &&
          body.type() == json_spirit::array_type)
        load_rows<HBase_Backup_Set>(body.get_array());
      break;
    }
    case 2: {
      std::uint32_t incarnation = 0;
      std::uint32_t channels = 0;
      std::string uri;
      get_hadoop_incarnation("hive", "incarnation", "res-1", "pool-1", 1, NO_RETRY, incarnation, channels, uri);
      break;
    }
    case 3: {
      std::vector<Hive_Backup_Set::Hive_Backup_File> files;
      get_hive_backup_file("set-1", "db1", -1, NO_RETRY, files);
      break;
    }
    case 4: {
      std::vector<HBase_Backup_Set::Snapshot_Table> tables;
      get_hbase_snapshot_tables("set-1", "ns1", "", NO_RETRY, tables);
      break;
    }
    case 5: {
      HBase_Backup_Set::Snapshot_Table table;
      get_hbase_snapshot_table("set-1", "ns1", "t1", -1, NO_RETRY, table);
      break;
    }
    case 6:
    case 7:
    case 8: {
      static const char* const sources[] = {"Hive", "HBase", "HDFS"};
      hadoop::Last_Instance_Info info;
      hadoop::get_last_instance_info(sources[call - 6], "res-1", "pool-1", NO_RETRY, info);
      break;
    }
    default: {
      std::vector<std::string> entries;
      hadoop::get_minor_resource("res-1", entries);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  fuzz::Reply_Input in;
  if (!fuzz::read_reply_input(data, size, CALLS, in))
    return 0;
  fuzz::backup_server().answer(in.status, in.body);
  read_view(in.call);
  return 0;
}
