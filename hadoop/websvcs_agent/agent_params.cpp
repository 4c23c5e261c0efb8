#include "hadoop/websvcs_agent/agent_params.h"

#include <stdexcept>

#include "hadoop/common/krb5_name_checks.h"
#include "hadoop/common/servant_env_check.h"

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
    if (nn.type() != json_spirit::obj_type)
      continue;
    if (const std::string* uuid = json_spirit::object_get_str(nn.get_obj(), "uuid"))
      check_plain_id("namenodes[].uuid", *uuid);
  }
}

}  // namespace agent
}  // namespace hadoop
