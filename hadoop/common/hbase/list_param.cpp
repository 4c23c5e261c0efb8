/*
 * Converts the list request and its reply to and from JSON. The reply's two name lists are each an
 * array of {"name": ...} objects, and the helpers in the anonymous namespace build and read those
 * arrays for both lists.
 */
#include "hadoop/common/hbase/list_param.h"

#include <ace/Log_Msg.h>


#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "json_spirit/filter.h"
#include "lumo/check.h"

namespace hbase {

namespace {

json_spirit::Array dump_items(const std::vector<List_Result::Item>& items)
{
  json_spirit::Array arr;
  arr.reserve(items.size());
  for (const auto& item : items)
    arr.emplace_back(item.dump());
  return arr;
}

bool load_items(const json_spirit::Array& arr, std::vector<List_Result::Item>& items)
{
  // The list is cleared first, so a present array replaces it. Non-object elements are skipped by
  // the get_obj filter. The first element whose load fails ends the load with false, and the items
  // read before it are kept.
  items.clear();
  for (const json_spirit::Object& o : arr | json_spirit::get_obj) {
    List_Result::Item item;
    if (!item.load(json_spirit::Value(o)))
      return false;
    items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

bool List_Param::load(const json_spirit::Value& val)
{
  return load_derived(val, "Failed to load hbase::List_Param from JSON: %s\n", [&](const json_spirit::Object& obj) {
    json_spirit::extract_or_throw(obj)("type", type)("namespace", hbase_namespace, json_spirit::FG_NOTHROW);
  });
}

json_spirit::Object List_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("type", type)("namespace", hbase_namespace);
  return obj;
}

bool List_Result::Item::load(const json_spirit::Value& val)
{
  return load_logged("Failed to load List_Result::Item from JSON: %s\n",
                     [&] { json_spirit::extract(val.get_obj())("name", name); });
}

json_spirit::Object List_Result::Item::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("name", name);
  return obj;
}

bool List_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  const json_spirit::Array* table_arr = json_spirit::object_get_array(val.get_obj(), "tables");
  const json_spirit::Array* ns_arr = json_spirit::object_get_array(val.get_obj(), "namespaces");
  // One array is enough. For example, {"tables": []} loads, empties tables and leaves namespaces
  // as they were.
  if (table_arr == nullptr && ns_arr == nullptr) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Lack of 'tables' or 'namespaces' for JSON to load hbase::List_Result.\n")));
    return false;
  }
  if (table_arr != nullptr && !load_items(*table_arr, tables))
    return false;
  return ns_arr == nullptr || load_items(*ns_arr, namespaces);
}

json_spirit::Object List_Result::dump() const
{
  json_spirit::Object obj;
  // skip_if leaves a key out when its list is empty. The lists are still converted first, which
  // costs nothing when they are empty.
  json_spirit::insert(obj)("tables", json_spirit::skip_if(dump_items(tables), tables.empty()))(
    "namespaces", json_spirit::skip_if(dump_items(namespaces), namespaces.empty()));
  return obj;
}

void List_Result::tables_to_set(std::set<std::string>& names) const
{
  // Inserts into the caller's set without clearing it, so calls on several results merge their
  // names and duplicates collapse.
  for (const auto& item : tables)
    names.insert(item.name);
}

void List_Result::namespaces_to_set(std::set<std::string>& names) const
{
  for (const auto& item : namespaces)
    names.insert(item.name);
}

bool load_listing(const json_spirit::Value& val, List_Result& result)
{
  // Only an object with no members gets this path. Any other value, including a non-object, goes
  // to load and is checked there.
  if (val.type() == json_spirit::obj_type && val.get_obj().empty()) {
    result.tables.clear();
    result.namespaces.clear();
    return true;
  }
  return result.load(val);
}

}  // namespace hbase
