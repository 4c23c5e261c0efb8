/*
 * Reads and writes an HBase service record as a JSON object. load fills the fields from a parsed
 * object and turns any extraction error into one logged line and false. dump writes all four keys
 * back, with the custom properties as an object of strings.
 */
#include "hadoop/common/hbase/hbase_info.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

namespace hbase {

bool Info::load(const json_spirit::Value& val)
{
  // A non-object value is refused here, before the try block, so the get_obj call below only runs
  // on an object.
  LUMO_CHECK_JSON_OBJECT(val, false);
  try {
    const json_spirit::Object* props = nullptr;
    json_spirit::extract_or_throw(val.get_obj())("uuid", uuid)("cluster_uuid", cluster_uuid)(
      "hbase_conf_path", hbase_conf_path, json_spirit::FG_NOTHROW)("hbase_custom_props", props,
                                                                  json_spirit::FG_NOTHROW);
    // The map is cleared before the properties are read and even when the key is absent, so an
    // earlier load's properties never survive. A required key that is missing throws before this
    // line, which leaves the old map in place.
    hbase_custom_props.clear();
    if (props != nullptr) {
      for (const auto& member : *props) {
        if (member.second.type() != json_spirit::str_type) {
          ACE_DEBUG((LM_WARNING,
                     ACE_TEXT("The value for key '%s' in the 'hbase_custom_props' JSON object is not of type "
                              "string.\n"),
                     member.first.c_str()));
          continue;
        }
        // A JSON object can repeat a key; emplace keeps the first value and ignores later ones.
        hbase_custom_props.emplace(member.first, member.second.get_str());
      }
    }
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hbase::Info from JSON: %s.\n"), e.what()));
    return false;
  }
  return true;
}

json_spirit::Object Info::dump() const
{
  json_spirit::Object props;
  for (const auto& p : hbase_custom_props)
    props.emplace(p.first, json_spirit::Value(p.second));
  json_spirit::Object obj;
  json_spirit::insert(obj)("uuid", uuid)("cluster_uuid", cluster_uuid)("hbase_conf_path", hbase_conf_path)(
    "hbase_custom_props", std::move(props));
  return obj;
}

}  // namespace hbase
