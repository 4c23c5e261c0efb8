/*
 * Converts the namespace-creation, table-drop and HFile bulk-load requests to and from JSON. Each
 * load reads the base keys through load_derived and then its own keys from the same object. Each
 * dump starts from Base_Param::dump and adds its keys after the base ones.
 */
#include "hadoop/common/hbase/table_param.h"

#include <ace/Log_Msg.h>


#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "json_spirit/filter.h"
#include "lumo/check.h"

namespace hbase {

bool Create_Namespace_Param::load(const json_spirit::Value& val)
{
  return load_derived(val, "Failed to load hbase::Create_Namespace_Param from JSON: %s.\n",
                      [&](const json_spirit::Object& obj) {
                        const json_spirit::Array* arr = nullptr;
                        json_spirit::extract_or_throw(obj)("namespaces", arr);
                        // The list is cleared only after "namespaces" was extracted, so a request
                        // without it leaves the earlier list in place. The get_str filter takes
                        // only string elements, and duplicate names are kept in their order.
                        namespaces.clear();
                        for (const std::string& name : *arr | json_spirit::get_str)
                          namespaces.push_back(name);
                      });
}

json_spirit::Object Create_Namespace_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  // Each string becomes a JSON string element in vector order, so an empty list is written as []
  // rather than left out.
  json_spirit::insert(obj)("namespaces", json_spirit::Array(namespaces.begin(), namespaces.end()));
  return obj;
}

bool Drop_Table_Param::load(const json_spirit::Value& val)
{
  return load_derived(val, "Failed to load hbase::Drop_Table_Param from JSON: %s.\n",
                      [&](const json_spirit::Object& obj) {
                        // Both keys are required even though an empty namespace is allowed, so a
                        // sender must write "namespace": "" for a table without a namespace
                        // prefix.
                        json_spirit::extract_or_throw(obj)("namespace", hbase_namespace)("table", table);
                      });
}

json_spirit::Object Drop_Table_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("namespace", hbase_namespace)("table", table);
  return obj;
}

bool Load_Incr_HFile_Param::load(const json_spirit::Value& val)
{
  return load_derived(val, "Failed to load hbase::Load_Incr_HFile_Param from JSON: %s.\n",
                      [&](const json_spirit::Object& obj) {
                        json_spirit::extract_or_throw(obj)("path", path)("target_namespace", target_namespace)(
                          "target_table", target_table);
                      });
}

json_spirit::Object Load_Incr_HFile_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("path", path)("target_namespace", target_namespace)("target_table", target_table);
  return obj;
}

void Load_Incr_HFile_Param::clear()
{
  // info and logging are left alone, so the record can be refilled for another path with the same
  // service and logging settings.
  path.clear();
  target_namespace.clear();
  target_table.clear();
}

}  // namespace hbase
