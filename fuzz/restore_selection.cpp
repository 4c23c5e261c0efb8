// What a Hive or HBase restore selects, from the two kinds of outside
// bytes it is made of: the entries of the restore's source (the user's
// selection) and the backup server's catalog rows of the sets restored
// (the "hbase" "restore" view's sets, the Hive sets' dump files and
// tables). The input is one JSON array [entries, HBase rows, Hive rows];
// every row is loaded as its set, then matched against the selection the
// way the restore executors do: the HBase restorable checks and renames of
// each snapshot table and HFile directory, the Hive restore-selection
// entries of each selected database's dump file.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "backup_set/backup_set.h"
#include "fuzz/support/fuzz_env.h"
#include "hadoop/job/hadoop_restore_job_source.h"
#include "hadoop/job/hbase/restore_rules.h"
#include "hadoop/job/hive/hive_restore_entries.h"
#include "hadoop/job/hive/hive_restore_executor.h"
#include "host/json/json_text.h"

namespace {

const json_spirit::Array* array_at(const json_spirit::Array& input, std::size_t i)
{
  return i < input.size() && input[i].type() == json_spirit::array_type ? &input[i].get_array() : nullptr;
}

// The source's entries as its parser leaves them: text members only.
std::vector<Hadoop_Restore_Job_Source::Entry> read_entries(const json_spirit::Array& items)
{
  std::vector<Hadoop_Restore_Job_Source::Entry> entries;
  for (const json_spirit::Value& item : items) {
    if (item.type() != json_spirit::obj_type)
      continue;
    const json_spirit::Object& obj = item.get_obj();
    Hadoop_Restore_Job_Source::Entry entry;
    json_spirit::object_get(obj, "database", entry.database);
    json_spirit::object_get(obj, "table", entry.table);
    json_spirit::object_get(obj, "namespace", entry.hbase_namespace);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void select_hbase(const std::vector<Hadoop_Restore_Job_Source::Entry>& entries, const json_spirit::Array& rows)
{
  hbase::restore::Entries_Handler selection;
  selection.parse(entries);
  hbase::restore::Rename_Handler rename;
  auto match = [&](const std::string& hbase_namespace, const std::string& table) {
    std::string renamed;
    if (selection.restorable(hbase_namespace) && selection.restorable(hbase_namespace, table))
      rename.rename(table, renamed);
  };
  for (const json_spirit::Value& row : rows) {
    HBase_Backup_Set set;
    if (!set.load(row))
      continue;
    set.wal_max_ms_timestamp();
    for (const auto& t : set.snapshot_tables)
      match(t.hbase_namespace, t.tablename);
    for (const auto& h : set.incr_hfiles)
      match(h.hbase_namespace, h.tablename);
  }
}

void select_hive(const std::vector<Hadoop_Restore_Job_Source::Entry>& entries, const json_spirit::Array& rows)
{
  hive::restore::Entries_Handler selection;
  selection.parse(entries);
  for (const json_spirit::Value& row : rows) {
    Hive_Backup_Set set;
    if (!set.load(row))
      continue;
    json_spirit::Array select;
    for (const auto& file : set.files) {
      auto const selected = selection.mapping_.find(file.database);
      if (selected != selection.mapping_.end())
        hive::restore::Executor::append_mtf_restore_select(file, file.database, selected->second.tables, select);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  json_spirit::Value input;
  if (!loads_json(reinterpret_cast<const char*>(data), size, input) ||
      input.type() != json_spirit::array_type)
    return 0;
  const json_spirit::Array* items = array_at(input.get_array(), 0);
  if (items == nullptr)
    return 0;
  std::vector<Hadoop_Restore_Job_Source::Entry> const entries = read_entries(*items);
  if (const json_spirit::Array* rows = array_at(input.get_array(), 1))
    select_hbase(entries, *rows);
  if (const json_spirit::Array* rows = array_at(input.get_array(), 2))
    select_hive(entries, *rows);
  return 0;
}
