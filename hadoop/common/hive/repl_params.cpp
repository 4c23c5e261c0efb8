/*
 * Loads and dumps the replication dump and load requests and their results. The two requests reuse
 * Base_Param for the shared keys, and all records use the string_list helpers for their name
 * arrays. Each load reads its own keys in one extract chain and turns any exception into a logged
 * false.
 */
#include "hadoop/common/hive/repl_params.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "hadoop/common/hive/string_list.h"
#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

namespace hive {

bool Repl_Dump_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  // The base keys are read first; when they fail, none of this class's keys are read.
  if (!Base_Param::load(val))
    return false;
  try {
    const json_spirit::Array* arr = nullptr;
    json_spirit::extract_or_throw(val.get_obj())("databases", arr)("replication_policy", replication_policy)(
      "job_def_id", job_def_id);
    // The list is refilled only after the whole chain succeeded, and elements that are not strings
    // are dropped.
    refill_strings(*arr, databases);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::Repl_Dump_Param: %s.\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Repl_Dump_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("databases", strings_to_array(databases))("replication_policy", replication_policy)(
    "job_def_id", job_def_id);
  return obj;
}

bool Repl_Dump_Result::load(const json_spirit::Value& val)
{
  try {
    const json_spirit::Array* arr = nullptr;
    // A value that is not an object fails through get_obj throwing inside the try.
    json_spirit::extract_or_throw(val.get_obj())("name", name)("success", success)(
      "dump_dir_path", dump_dir_path, json_spirit::FG_NOTHROW)("last_repl_id", last_repl_id, json_spirit::FG_NOTHROW)(
      "origin_location_path", origin_location_path, json_spirit::FG_NOTHROW)("tables", arr, json_spirit::FG_NOTHROW)(
      "database_backup", database_backup)("reason", reason, json_spirit::FG_NOTHROW);
    // Tables are emptied even when "tables" is absent, so a loaded result never keeps an old list.
    tables.clear();
    if (arr != nullptr)
      refill_strings(*arr, tables);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Repl_Dump_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Repl_Dump_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("name", name)("success", success)("dump_dir_path", dump_dir_path)(
    "last_repl_id", last_repl_id)("origin_location_path", origin_location_path)("database_backup", database_backup)(
    "tables", strings_to_array(tables));
  // For example, a database whose REPL DUMP ran, whether it succeeded or not, has no reason and
  // gets no "reason" key.
  if (!reason.empty())
    json_spirit::insert(obj)("reason", reason);
  return obj;
}

void Repl_Dump_Result::reset()
{
  name.clear();
  success = false;
  dump_dir_path.clear();
  last_repl_id.clear();
  origin_location_path.clear();
  tables.clear();
  reason.clear();
}

bool Repl_Load_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  // The base keys are read first; when they fail, none of this class's keys are read.
  if (!Base_Param::load(val))
    return false;
  try {
    json_spirit::extract_or_throw(val.get_obj())("type", type)("dir_path", dir_path)(
      "target_db_name", target_db_name)("job_def_id", job_def_id)("post_rebuild_partitions", post_rebuild_partitions);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::Repl_Load_Param: %s.\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Repl_Load_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  obj["type"] = type;
  json_spirit::insert(obj)("dir_path", dir_path)("target_db_name", target_db_name)("job_def_id", job_def_id)(
    "post_rebuild_partitions", post_rebuild_partitions);
  return obj;
}

bool Repl_Load_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    const json_spirit::Array* arr = nullptr;
    // Both keys are required here, while Repl_Dump_Result reads "tables" as optional. A missing
    // "tables" throws and is caught below.
    json_spirit::extract_or_throw(val.get_obj())("success", success)("tables", arr);
    refill_strings(*arr, tables);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Repl_Load_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Repl_Load_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("success", success)("tables", strings_to_array(tables));
  return obj;
}

}  // namespace hive
