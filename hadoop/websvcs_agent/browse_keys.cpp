/*
 * Narrows browse requests to a fixed set of keys. Each key is read through optional_text and
 * checked, and keys are written into forwarded only after every check passes. The first failure
 * logs the key and value and returns a static message.
 */
#include "hadoop/websvcs_agent/browse_keys.h"

#include <ace/Log_Msg.h>

#include <algorithm>

#include "hadoop/common/servant_env_check.h"
#include "hadoop/common/webhdfs_path.h"
#include "hadoop/hbase_client/shell_arguments.h"

namespace hadoop {
namespace agent {

namespace {

// The text under `key`; null when absent. `refused` is set when the key is
// present with another kind.
const std::string* optional_text(const json_spirit::Object& params, const char* key, bool& refused)
{
  const json_spirit::Value* value = json_spirit::object_get_value(params, key);
  // Example: {"op": 5} sets refused and returns null; an absent key leaves refused false and also
  // returns null.
  refused = value != nullptr && value->type() != json_spirit::str_type;
  return refused || value == nullptr ? nullptr : &value->get_str();
}

bool has_control_char(const std::string& text)
{
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

const char* refuse(const char* message, const char* key, const std::string& shown)
{
  ACE_ERROR((LM_ERROR, ACE_TEXT("Refused browse request, '%s' = '%s'.\n"), key, shown_in_log(shown).c_str()));
  return message;
}

}  // namespace

const char* take_hdfs_browse_keys(const json_spirit::Object& params, json_spirit::Object& forwarded)
{
  bool refused = false;
  const std::string* op = optional_text(params, "op", refused);
  if (refused || (op != nullptr && *op != "ls"))
    return refuse("Invalid params, browse lists only (op 'ls')", "op", op != nullptr ? *op : "?");
  const std::string* path = optional_text(params, "path", refused);
  // A non-text path comes back null, so the null test also covers a refused path.
  if (path == nullptr || path->empty() || path->front() != '/' || !is_acceptable_hdfs_path(*path) ||
      has_control_char(*path))
    return refuse("Invalid params, path must be an absolute HDFS path", "path", path != nullptr ? *path : "?");
  // op is always forwarded as "ls", even when the request left it out.
  forwarded["op"] = "ls";
  forwarded["path"] = *path;
  return nullptr;
}

const char* take_hbase_browse_keys(const json_spirit::Object& params, json_spirit::Object& forwarded)
{
  bool refused = false;
  const std::string* type = optional_text(params, "type", refused);
  // As with path, a non-text type comes back null and fails the first test.
  if (type == nullptr || (*type != "namespace" && *type != "table"))
    return refuse("Invalid params, type must be 'namespace' or 'table'", "type", type != nullptr ? *type : "?");
  const std::string* ns = optional_text(params, "namespace", refused);
  if (refused || (ns != nullptr && !hbase::shell::is_namespace_name(*ns)))
    return refuse("Invalid params, namespace", "namespace", ns != nullptr ? *ns : "?");
  forwarded["type"] = *type;
  // An absent namespace is not forwarded at all.
  if (ns != nullptr)
    forwarded["namespace"] = *ns;
  return nullptr;
}

}  // namespace agent
}  // namespace hadoop
