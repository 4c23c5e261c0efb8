/*
 * Reads and writes the restore request for Hive. Each per-database item has its nested load
 * request parsed by Repl_Load_Param, while the outer record keeps its items, parameters and
 * cluster record as raw JSON.
 */
#include "hadoop/common/hive/hive_restore_param.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

namespace hive {

bool Hive_Restore_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  const json_spirit::Object* repl = nullptr;
  try {
    json_spirit::extract_or_throw(val.get_obj())("repl_param", repl)("database", database)(
      "origin_location_path", origin_location_path);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::Hive_Restore_Param: %s.\n"), e.what()));
    return false;
  }
  // The nested request is loaded only after all three keys were read. When it fails, database and
  // origin_location_path already hold their new values.
  return repl_param.load(json_spirit::Value(*repl));
}

json_spirit::Object Hive_Restore_Param::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("repl_param", repl_param.dump())("database", database)(
    "origin_location_path", origin_location_path);
  return obj;
}

bool Hive_Restore_Params::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    const json_spirit::Array* arr = nullptr;
    json_spirit::extract_or_throw(val.get_obj())("restore_params", arr)("params", params)(
      "cluster_info", cluster_info);
    // The list is cleared only after all three keys were read. Elements that are not objects are
    // dropped without a message; for example, [{...}, 5, "x"] keeps one item.
    restore_params.clear();
    for (const json_spirit::Value& v : *arr)
      if (v.type() == json_spirit::obj_type)
        restore_params.push_back(v);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::Hive_Restore_Params: %s.\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Hive_Restore_Params::dump() const
{
  json_spirit::Object obj;
  // The dump writes back only the object elements that load kept.
  json_spirit::insert(obj)("restore_params", restore_params)("params", params)("cluster_info", cluster_info);
  return obj;
}

}  // namespace hive
