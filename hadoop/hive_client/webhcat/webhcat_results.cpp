/*
 * Reads and writes WebHCat's JSON answers for the version, the database list, the table list and a
 * database description. Each load first checks that the value is an object. It then pulls the keys
 * with a throwing extractor inside a try block. Any missing or mistyped required key therefore
 * lands in the catch, which logs the record's name with the exception text and returns false. Each
 * dump writes back the same keys under the same names.
 */
#include "hadoop/hive_client/webhcat/webhcat_results.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "hadoop/common/hive/string_list.h"
#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

namespace hive {
namespace webhcat {

bool Version_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    const json_spirit::Array* arr = nullptr;
    // arr ends up pointing into val. If the extractor throws here, the refill below is skipped and
    // support_versions stays as it was.
    json_spirit::extract_or_throw(val.get_obj())("supportedVersions", arr)("version", current_version);
    refill_strings(*arr, support_versions);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load webhcat::Version_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Version_Result::dump() const
{
  json_spirit::Object obj;
  // Writes "supportedVersions" as an array built from all of support_versions, so loading this
  // object gives back the same list.
  json_spirit::insert(obj)("supportedVersions", strings_to_array(support_versions))("version", current_version);
  return obj;
}

bool Databases_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    const json_spirit::Array* arr = nullptr;
    json_spirit::extract_or_throw(val.get_obj())("databases", arr);
    refill_strings(*arr, databases);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load webhcat::Databases_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Databases_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("databases", strings_to_array(databases));
  return obj;
}

bool Tables_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    const json_spirit::Array* arr = nullptr;
    json_spirit::extract_or_throw(val.get_obj())("tables", arr)("database", database);
    refill_strings(*arr, tables);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load webhcat::Tables_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Tables_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("tables", strings_to_array(tables))("database", database);
  return obj;
}

bool Describe_Database_Result::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    // "database" and "location" are required. With FG_NOTHROW, a missing "owner" or "ownerType"
    // does not throw, and load still succeeds.
    json_spirit::extract_or_throw(val.get_obj())("database", database)("location", location)(
      "owner", owner, json_spirit::FG_NOTHROW)("ownerType", owner_type, json_spirit::FG_NOTHROW);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load webhcat::Describe_Database_Result from JSON: %s\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Describe_Database_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("database", database)("location", location)("owner", owner)("ownerType", owner_type);
  return obj;
}

}  // namespace webhcat
}  // namespace hive
