/*
 * Converts the WAL replay request, the HFile records it produces and the WAL roll request to and
 * from JSON. A replay reply lists each table's HFile directory as HFile_Item objects, split into
 * items and failed_items, and the bulk-load reply reuses the same item form. HFile_Item::set_path
 * and set_wal_time derive an item's HDFS path and readable time window from a base directory and
 * millisecond timestamps. Unlike the other records, the item keys here are "hbase_namespace"
 * rather than "namespace".
 */
#include "hadoop/common/hbase/wal_param.h"

#include <ace/Log_Msg.h>

#include <ctime>

#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "json_spirit/filter.h"
#include "lumo/check.h"
#include "lumo/path.h"
#include "lumo/time_format.h"

namespace hbase {

namespace {

json_spirit::Array dump_hfiles(const std::vector<HFile_Item>& items)
{
  json_spirit::Array arr;
  arr.reserve(items.size());
  for (const auto& item : items)
    arr.emplace_back(item.dump());
  return arr;
}

// Replaces `items` with the object elements of `arr`; false at the first
// element that does not load.
bool load_hfiles(const json_spirit::Array& arr, std::vector<HFile_Item>& items, bool log)
{
  items.clear();
  // The reserve counts every element, although non-object elements are skipped by the get_obj
  // filter.
  items.reserve(arr.size());
  for (const json_spirit::Object& o : arr | json_spirit::get_obj) {
    HFile_Item item;
    if (!item.load(json_spirit::Value(o))) {
      // HFile_Item::load has already logged the reason. This generic line is added only for
      // callers that pass log as true.
      if (log)
        ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hfile.\n")));
      return false;
    }
    items.push_back(std::move(item));
  }
  return true;
}

std::string local_time_text(std::int64_t ms)
{
  // Integer division drops the milliseconds, so 1500 ms becomes 1 s. Division truncates toward
  // zero, so -1 ms becomes 0 s rather than -1 s.
  return POSIX_Time_Format<32, true>(static_cast<std::time_t>(ms / 1000), "%Y-%m-%d %H:%M:%S").c_str();
}

}  // namespace

bool Replay_WAL_Log_Param::Item::load(const json_spirit::Value& val)
{
  return load_logged("Failed to load Replay_WAL_Log_Param::Item from JSON: %s\n", [&] {
    // extract is used rather than extract_or_throw, as in Base_Result::load, so every key here is
    // optional and an absent key keeps the field's current value.
    json_spirit::extract(val.get_obj())("hbase_namespace", hbase_namespace)("table", table)(
      "wal_start_ms_timestamp", wal_start_ms_timestamp)("wal_end_ms_timestamp", wal_end_ms_timestamp);
  });
}

json_spirit::Object Replay_WAL_Log_Param::Item::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("hbase_namespace", hbase_namespace)("table", table)(
    "wal_start_ms_timestamp", static_cast<long long>(wal_start_ms_timestamp))(
    "wal_end_ms_timestamp", static_cast<long long>(wal_end_ms_timestamp));
  return obj;
}

bool Replay_WAL_Log_Param::load(const json_spirit::Value& val)
{
  // The flag turns false only when an element's load fails. That path returns from the lambda
  // without throwing, so load_logged still reports true, and this flag is what makes the whole
  // load return false.
  bool items_loaded = true;
  return load_derived(val, "Failed to load hbase::Replay_WAL_Log_Param from JSON: %s.\n",
                      [&](const json_spirit::Object& obj) {
                        const json_spirit::Array* arr = nullptr;
                        json_spirit::extract_or_throw(obj)("job_def_id", job_def_id)(
                          "wal_log_dir_path", wal_log_dir_path)("export_dir_path", export_dir_path)(
                          "mapreduce_framework", mapreduce_framework)("parallel", parallel)("items", arr);
                        // Unlike Snapshot_Param::load, items are replaced here rather than
                        // appended. The clear runs only after all six keys were extracted, so a
                        // missing key leaves the earlier items.
                        items.clear();
                        items.reserve(arr->size());
                        for (const auto& element : *arr) {
                          Item item;
                          // A non-object element is skipped without failing the load, just as the
                          // get_obj filter skips such elements in the other loaders.
                          if (element.type() != json_spirit::obj_type)
                            continue;
                          // Stops at the first element that fails to load, keeping the elements
                          // read before it in items.
                          if (!(items_loaded = item.load(element)))
                            return;
                          items.push_back(std::move(item));
                        }
                      }) &&
         items_loaded;
}

json_spirit::Object Replay_WAL_Log_Param::dump() const
{
  json_spirit::Array arr;
  arr.reserve(items.size());
  for (const auto& item : items)
    arr.emplace_back(item.dump());
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("job_def_id", job_def_id)("wal_log_dir_path", wal_log_dir_path)(
    "export_dir_path", export_dir_path)("mapreduce_framework", mapreduce_framework)("parallel", parallel)(
    "items", std::move(arr));
  return obj;
}

bool HFile_Item::load(const json_spirit::Value& val)
{
  return load_logged("Failed to load HFile_Item from JSON: %s\n", [&] {
    json_spirit::extract(val.get_obj())("hbase_namespace", hbase_namespace)("table", table)("path", path)(
      "wal_start_time", wal_start_time)("wal_end_time", wal_end_time);
  });
}

json_spirit::Object HFile_Item::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("hbase_namespace", hbase_namespace)("table", table)("path", path)(
    "wal_start_time", wal_start_time)("wal_end_time", wal_end_time);
  return obj;
}

void HFile_Item::set_path(const std::string& base)
{
  // Path_T joins the three parts with '/'. For example, base /b, namespace ns and table t give
  // /b/ns/t.
  path = lumo::Path_T<char>(base, hbase_namespace, table, '/', false).str();
}

void HFile_Item::set_wal_time(std::int64_t start_ms, std::int64_t end_ms)
{
  // Both ends go through local_time_text, so each becomes "%Y-%m-%d %H:%M:%S" text to the second
  // and any sub-second part is lost.
  wal_start_time = local_time_text(start_ms);
  wal_end_time = local_time_text(end_ms);
}

bool Replay_WAL_Log_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  // The base is read first, and a failing base load stops the method before any item list is
  // touched.
  if (!Base_Result::load(val)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Base_Result.\n")));
    return false;
  }
  const json_spirit::Array* arr = json_spirit::object_get_array(val.get_obj(), "items");
  // "items" is required and "failed_items" is optional. When "failed_items" is absent, the list
  // already held stays as it was.
  LUMO_CHECK_NOT_NULL(arr, false);
  if (!load_hfiles(*arr, items, true))
    return false;
  const json_spirit::Array* failed = json_spirit::object_get_array(val.get_obj(), "failed_items");
  // Both lists are cleared and refilled by load_hfiles, so a present array replaces the earlier
  // contents.
  return failed == nullptr || load_hfiles(*failed, failed_items, true);
}

json_spirit::Object Replay_WAL_Log_Result::dump() const
{
  json_spirit::Object obj = Base_Result::dump();
  json_spirit::insert(obj)("items", dump_hfiles(items))("failed_items", dump_hfiles(failed_items));
  return obj;
}

bool Incr_Load_HFiles_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  if (!Base_Result::load(val))
    return false;
  const json_spirit::Array* arr = json_spirit::object_get_array(val.get_obj(), "items");
  LUMO_CHECK_NOT_NULL(arr, false);
  // log is false here, so a bad item produces only HFile_Item::load's own message and no second
  // line.
  return load_hfiles(*arr, items, false);
}

json_spirit::Object Incr_Load_HFiles_Result::dump() const
{
  json_spirit::Object obj = Base_Result::dump();
  json_spirit::insert(obj)("items", dump_hfiles(items));
  return obj;
}

bool WAL_Roll_Param::load(const json_spirit::Value& val)
{
  return load_derived(val, "Failed to load hbase::WAL_Roll_Param from JSON: %s.\n",
                      [&](const json_spirit::Object& obj) {
                        const json_spirit::Array* arr = nullptr;
                        json_spirit::extract_or_throw(obj)("region_server_names", arr)("flush", flush);
                        // Names are appended to those already held rather than replacing them, and
                        // only string elements are taken. The reserve therefore counts elements
                        // that may be skipped.
                        region_server_names.reserve(region_server_names.size() + arr->size());
                        for (const std::string& name : *arr | json_spirit::get_str)
                          region_server_names.push_back(name);
                      });
}

json_spirit::Object WAL_Roll_Param::dump() const
{
  json_spirit::Array names(region_server_names.begin(), region_server_names.end());
  json_spirit::Object obj = Base_Param::dump();
  // An empty name list is still written, as [], since the load requires "region_server_names".
  json_spirit::insert(obj)("flush", flush)("region_server_names", std::move(names));
  return obj;
}

}  // namespace hbase
