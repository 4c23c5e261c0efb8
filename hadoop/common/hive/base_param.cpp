/*
 * Loads and dumps the Hive request headers and their answers. Each request's load first runs
 * Base_Param::load, so the shared header is read before the request's own keys. Each request's
 * dump starts from Base_Param::dump and inserts its own keys after the header's. Base_Param::load
 * extracts "info" and "env" as objects and hands them to Hive_Info and Servant_ENV. The answers
 * take every key as optional but still need an object value.
 */
#include "hadoop/common/hive/base_param.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "hadoop/common/hive/string_list.h"
#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

namespace hive {

bool Base_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  const json_spirit::Object* info_obj = nullptr;
  const json_spirit::Object* env_obj = nullptr;
  try {
    // A missing "info", "env" or "logging" throws into the catch, while an absent "type" or
    // "client_type" keeps its default.
    json_spirit::extract_or_throw(val.get_obj())("info", info_obj)("env", env_obj)("logging", logging)(
      "type", type, json_spirit::FG_NOTHROW)("client_type", client_type, json_spirit::FG_NOTHROW);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::Base_Param: %s.\n"), e.what()));
    return false;
  }
  // Both pointers are set here, since extract_or_throw would have thrown otherwise. "info" is
  // loaded before "env", so a failing info load leaves env untouched.
  return info.load(json_spirit::Value(*info_obj)) && env.load(json_spirit::Value(*env_obj));
}

json_spirit::Object Base_Param::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("info", info.dump())("env", env.dump())("logging", logging)("type", type)(
    "client_type", client_type);
  return obj;
}

bool List_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  if (!Base_Param::load(val))
    return false;
  // The non-throwing extract leaves `database` as it was when the key is absent, so this load
  // cannot fail once the header has loaded.
  json_spirit::extract(val.get_obj())("database", database);
  return true;
}

json_spirit::Object List_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("database", database);
  return obj;
}

bool Drop_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  if (!Base_Param::load(val))
    return false;
  try {
    // Both keys are required; a failure here leaves the header fields already loaded.
    json_spirit::extract_or_throw(val.get_obj())("name", name)("job_def_id", job_def_id);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::Drop_Param: %s.\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Drop_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("name", name)("job_def_id", job_def_id);
  return obj;
}

bool Desc_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  if (!Base_Param::load(val))
    return false;
  try {
    json_spirit::extract_or_throw(val.get_obj())("name", name);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::Desc_Param: %s.\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Desc_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("name", name);
  return obj;
}

bool MSCK_Repair_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  if (!Base_Param::load(val))
    return false;
  try {
    const json_spirit::Array* arr = nullptr;
    // A missing "dbs" throws before refill_strings runs, so `dbs` is untouched by that failure.
    json_spirit::extract_or_throw(val.get_obj())("dbs", arr);
    refill_strings(*arr, dbs);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::MSCK_Repair_Param: %s.\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object MSCK_Repair_Param::dump() const
{
  json_spirit::Object obj = Base_Param::dump();
  json_spirit::insert(obj)("dbs", strings_to_array(dbs));
  return obj;
}

bool Drop_Result::load(const json_spirit::Value& val)
{
  try {
    // Every key is optional, yet get_obj throws for a non-object value; the try turns that into a
    // logged false.
    json_spirit::extract_or_throw(val.get_obj())("name", name, json_spirit::FG_NOTHROW)(
      "success", success, json_spirit::FG_NOTHROW);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Drop_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Drop_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("name", name)("success", success);
  return obj;
}

bool Desc_Result::load(const json_spirit::Value& val)
{
  try {
    // As in Drop_Result::load, only a non-object value fails.
    json_spirit::extract_or_throw(val.get_obj())("location", location, json_spirit::FG_NOTHROW);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Desc_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Desc_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("location", location);
  return obj;
}

bool MSCK_Repair_Result::load(const json_spirit::Value& val)
{
  try {
    // As in Drop_Result::load, only a non-object value fails.
    json_spirit::extract_or_throw(val.get_obj())("success", success, json_spirit::FG_NOTHROW);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load MSCK_Repair_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object MSCK_Repair_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("success", success);
  return obj;
}

}  // namespace hive
