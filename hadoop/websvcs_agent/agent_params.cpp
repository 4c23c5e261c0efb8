/*
 * Agent request checks that throw std::invalid_argument naming the key and the value as
 * shown_in_log renders it.
 */
#include "hadoop/websvcs_agent/agent_params.h"

#include <stdexcept>

#include "hadoop/common/krb5_name_checks.h"
#include "hadoop/common/servant_env_check.h"
#include "json_spirit/extract.h"

namespace hadoop {
namespace agent {

void check_plain_id(const char* key, const std::string& id)
{
  if (!is_plain_id(id))
    throw std::invalid_argument(std::string("'") + key + "' is not a plain id: '" + shown_in_log(id) + "'");
}

void check_namenode_uuids(const json_spirit::Array& namenodes)
{
  for (const json_spirit::Value& nn : namenodes) {
    // Entries that are not objects, or that lack a text "uuid", are skipped rather than refused.
    if (nn.type() != json_spirit::obj_type)
      continue;
    if (const std::string* uuid = json_spirit::object_get_str(nn.get_obj(), "uuid"))
      check_plain_id("namenodes[].uuid", *uuid);
  }
}

void read_info_request(const json_spirit::Value& params, Info_Request& request)
{
  json_spirit::extract_or_throw(params.get_obj())("uuid", request.uuid)("namenodes", request.namenodes)(
    "scope", request.scope, json_spirit::FG_NOTHROW);  // get_obj throws when not an object
  // Reached only after an extraction that treats uuid and namenodes as required; the top-level
  // uuid is checked before any NameNode's.
  check_plain_id("uuid", *request.uuid);
  check_namenode_uuids(*request.namenodes);
}

}  // namespace agent
}  // namespace hadoop
