/*
 * Serialises the snapshot export, import and delete requests and the export result to and from
 * JSON, and builds the names an export needs. A caller filling an export request adds tables with
 * add_item, which stamps each snapshot name with the current time. It sets the target directory
 * with gen_export_snapshot_dir_path. dump then writes the base keys followed by the job keys and
 * an array of namespace/table/snapshot objects.
 */
#include "hadoop/common/hbase/snapshot_param.h"

#include <ace/Log_Msg.h>

#include <ctime>

#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "json_spirit/filter.h"
#include "lumo/check.h"
#include "lumo/path.h"
#include "lumo/snprintf.h"
#include "lumo/string_sprintf.h"
#include "lumo/time_format.h"

namespace hbase {

bool Snapshot_Param::load(const json_spirit::Value& val)
{
  return load_derived(val, "Failed to load hbase::Snapshot_Param from JSON: %s\n", [&](const json_spirit::Object& obj) {
    const json_spirit::Array* arr = nullptr;
    // All five keys are extracted before any item is read, so a missing key throws while items is
    // still unchanged. A missing key inside an element throws after the earlier elements have
    // already been appended.
    json_spirit::extract_or_throw(obj)("job_def_id", job_def_id)("items", arr)("export_snapshot_dir_path",
                                                                            export_snapshot_dir_path)(
      "mapreduce_framework", mapreduce_framework)("parallel", parallel);
    // The reserve covers the items already held plus every new element, because elements are
    // appended rather than replacing the list. Non-object elements are skipped by the get_obj
    // filter, so the reserve can exceed the final size.
    items.reserve(items.size() + arr->size());
    for (const json_spirit::Object& o : *arr | json_spirit::get_obj) {
      Item item;
      json_spirit::extract_or_throw(o)("namespace", item.hbase_namespace)("table", item.table)("snapshot",
                                                                                              item.snapshot);
      items.push_back(std::move(item));
    }
  });
}

json_spirit::Object Snapshot_Param::dump() const
{
  json_spirit::Array arr;
  arr.reserve(items.size());
  for (const auto& item : items) {
    json_spirit::Object o;
    json_spirit::insert(o)("namespace", item.hbase_namespace)("table", item.table)("snapshot", item.snapshot);
    arr.emplace_back(std::move(o));
  }
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("job_def_id", job_def_id)("items", std::move(arr))(
    "export_snapshot_dir_path", export_snapshot_dir_path)("mapreduce_framework", mapreduce_framework)(
    "parallel", parallel);
  return obj;
}

void Snapshot_Param::add_item(const std::string& hbase_namespace, const std::string& table)
{
  Item item;
  item.hbase_namespace = hbase_namespace;
  item.table = table;
  // "%Y%m%d_%H%M%S" gives 8 digits, an underscore and 6 digits, 15 characters in all. With its
  // terminator that fits the 16-character buffer for a four-digit year.
  POSIX_Time_Format<16, true> const now(std::time(nullptr), "%Y%m%d_%H%M%S");
  // The time has one-second resolution, so two calls for the same namespace and table within one
  // second produce the same snapshot name.
  item.snapshot = string_sprintf("%s-%s-kelvora-%s", hbase_namespace.c_str(), table.c_str(), now.c_str());
  items.push_back(std::move(item));
}

void Snapshot_Param::gen_export_snapshot_dir_path(const std::string& base, const std::string& job_def_id)
{
  // The name goes into a 64-character buffer after the prefix and the seconds counter. For
  // example, time 100 and job id j7 give snapshot_job_100_j7.
  snprintf_t<64> const name("snapshot_job_%lu_%s", static_cast<unsigned long>(std::time(nullptr)),
                            job_def_id.c_str());
  // The job_def_id argument goes into the name, not the member of the same name, and the member is
  // not set here. Path_T joins base and name with '/'.
  export_snapshot_dir_path = lumo::Path_T<char>(base, name.c_str(), '/', false).str();
}

bool Snapshot_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  return load_logged("Failed to load hbase::Snapshot_Result from JSON: %s\n", [&] {
    const json_spirit::Array* arr = nullptr;
    // Both keys are required. A throw on either skips the whole item loop and leaves items
    // unchanged.
    json_spirit::extract_or_throw(val.get_obj())("items", arr)("success", success);
    // Items are appended to those already held, as in Snapshot_Param::load. Only a fresh result
    // holds just the reply's items after loading.
    items.reserve(items.size() + arr->size());
    for (const json_spirit::Object& o : *arr | json_spirit::get_obj) {
      Item item;
      json_spirit::extract_or_throw(o)("namespace", item.hbase_namespace)("table", item.table)(
        "snapshot", item.snapshot)("snapshot_create_time", item.snapshot_create_time)("export_hdfs_path",
                                                                                      item.export_hdfs_path);
      items.push_back(std::move(item));
    }
  });
}

json_spirit::Object Snapshot_Result::dump() const
{
  json_spirit::Array arr;
  arr.reserve(items.size());
  for (const auto& item : items) {
    json_spirit::Object o;
    json_spirit::insert(o)("namespace", item.hbase_namespace)("table", item.table)("snapshot", item.snapshot)(
      "snapshot_create_time", item.snapshot_create_time)("export_hdfs_path", item.export_hdfs_path);
    arr.emplace_back(std::move(o));
  }
  json_spirit::Object obj;
  json_spirit::insert(obj)("success", success)("items", std::move(arr));
  return obj;
}

bool Import_Snapshot_Param::load(const json_spirit::Value& val)
{
  return load_derived(val, "Failed to load hbase::Import_Snapshot_Param from JSON: %s\n",
                      [&](const json_spirit::Object& obj) {
                        // All nine keys must be present, including chmod and mappers. Their -1
                        // defaults therefore only apply to records built in code; a sender that
                        // wants no mode or mappers option must write a value <= 0 itself.
                        json_spirit::extract_or_throw(obj)("snapshot", snapshot)("copy_from", copy_from)(
                          "copy_to", copy_to)("user", user)("group", group)("chmod", chmod)("mappers", mappers)(
                          "clone_namespace", clone_namespace)("clone_table", clone_table);
                      });
}

json_spirit::Object Import_Snapshot_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("snapshot", snapshot)("copy_from", copy_from)("copy_to", copy_to)("user", user)(
    "group", group)("chmod", chmod)("mappers", mappers)("clone_namespace", clone_namespace)("clone_table",
                                                                                          clone_table);
  return obj;
}

bool Delete_Snapshot_Param::load(const json_spirit::Value& val)
{
  // A delete request carries only the base keys and the snapshot name.
  return load_derived(val, "Failed to load hbase::Delete_Snapshot_Param from JSON: %s\n",
                      [&](const json_spirit::Object& obj) { json_spirit::extract_or_throw(obj)("snapshot", snapshot); });
}

json_spirit::Object Delete_Snapshot_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("snapshot", snapshot);
  return obj;
}

}  // namespace hbase
