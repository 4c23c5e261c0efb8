/*
 * Reads and writes the connection-test params with the json_spirit extract and insert helpers;
 * load and dump use the same five keys.
 */
#include "hadoop/common/test_servant_param.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

namespace hadoop {

bool Test_Servant_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    const json_spirit::Object& obj = val.get_obj();
    const json_spirit::Object* env_obj = nullptr;
    // Extracting "env" into env_obj makes a missing or non-object env throw inside the try;
    // Servant_ENV then loads from the value itself.
    json_spirit::extract_or_throw(obj)("method", method)("cluster", cluster)("env", env_obj)(
      "hives", hives, json_spirit::FG_NOTHROW)("path", path, json_spirit::FG_NOTHROW);
    return env.load(*json_spirit::object_get_value(obj, "env"));
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hadoop::Test_Servant_Param: %s.\n"), e.what()));
    return false;
  }
}

json_spirit::Object Test_Servant_Param::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("method", method)("cluster", cluster)("env", env.dump())("hives", hives)("path", path);
  return obj;
}

}  // namespace hadoop
