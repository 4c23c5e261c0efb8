/*
 * Reads the catalog row left by a resource's previous backup and copies its known keys into a
 * Last_Instance_Info. get_last_instance_info chooses where the row comes from: the "last_instance"
 * view of module "hive" or "hbase" for those two source names, otherwise the file backup's lookup.
 * fill runs only after a row has been found.
 */
#include "hadoop/job/last_instance.h"

#include <ace/Log_Msg.h>

#include "host/catalog/catalog_operator.h"
#include "host/file_backup/backupd_lookups.h"

namespace hadoop {

namespace {

// The row of a Hive or HBase instance from the catalog view.
bool read_view_row(const char* module, const std::string& minor_resource_id, const std::string& pool_uuid,
                   int max_seconds_retry, json_spirit::Object& row)
{
  static const char* const VIEW = "last_instance";
  json_spirit::Object params{{"minor_resource_id", minor_resource_id}, {"pool_uuid", pool_uuid}};
  json_spirit::Value result;
  // A temporary operator queries the view with the resource and pool as parameters. A failed query
  // is logged and yields no row.
  if (!Catalog_Operator(-1, max_seconds_retry).get_view(module, VIEW, params, &result)) {
    ACE_ERROR((LM_ERROR, "Failed to get '%s' of '%s'.\n", VIEW, module));
    return false;
  }
  // A reply that is not a JSON object counts as no row, so fill only ever receives an object.
  if (result.type() != json_spirit::obj_type) {
    ACE_ERROR((LM_EMERGENCY, "Unexpected error in hadoop/job/last_instance:%d, data is not object!\n", __LINE__));
    return false;
  }
  // The reply's object is moved out instead of copied, since result is not used afterwards.
  row = std::move(result.get_obj());
  return true;
}

void fill(json_spirit::Object& row, Last_Instance_Info& info)
{
  // One integer buffer serves both numeric keys. A key absent from the row leaves its field at the
  // value it already had.
  long long n = 0;
  if (json_spirit::object_get(row, "seq", n))
    info.last_seq = n;
  if (json_spirit::object_get(row, "channels", n))
    info.channels = n;
  // Any "state" array first resets online and then sets it if any element is the string "online".
  // For example, ["offline","online"] gives true and [] gives false, while a row with no array
  // keeps the caller's value.
  if (const json_spirit::Array* state = json_spirit::object_get_array(row, "state")) {
    info.online = false;
    for (const json_spirit::Value& v : *state)
      if (v.type() == json_spirit::str_type && v.get_str() == "online")
        info.online = true;
  }
  // snapshot is read only from the nested "extended_attrs" object, never from the top level of the
  // row.
  if (const json_spirit::Object* attrs = json_spirit::object_get_object(row, "extended_attrs"))
    json_spirit::object_get(*attrs, "snapshot", info.snapshot);
  // Each string key is paired with its destination. A present string is moved out of the row,
  // which is why row is taken non-const.
  const std::pair<const char*, std::string*> texts[] = {{"incarnation", &info.incarnation},
                                                        {"uuid", &info.last_uuid},
                                                        {"backup_start_time", &info.backup_start_time},
                                                        {"uri", &info.uri}};
  for (const auto& t : texts)
    if (std::string* s = json_spirit::object_get_str(row, t.first))
      *t.second = std::move(*s);
}

}  // namespace

bool get_last_instance_info(const std::string& source_name, const std::string& minor_resource_id,
                            const std::string& pool_uuid, int max_seconds_retry, Last_Instance_Info& info)
{
  json_spirit::Object row;
  bool found = false;
  // Source names compare exactly, so "hive" or "HBASE" fall through to the file backup lookup.
  if (source_name == "Hive")
    found = read_view_row("hive", minor_resource_id, pool_uuid, max_seconds_retry, row);
  else if (source_name == "HBase")
    found = read_view_row("hbase", minor_resource_id, pool_uuid, max_seconds_retry, row);
  else
    found = file_backup::get_last_instance_info(minor_resource_id, pool_uuid, row, max_seconds_retry);
  // Nothing is filled on failure, so info keeps its earlier contents.
  if (!found)
    return false;
  fill(row, info);
  return true;
}

}  // namespace hadoop
