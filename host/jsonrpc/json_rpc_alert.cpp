/*
 * Writes and reads the "alerts" array that servant handlers attach to a result.
 * add_alert_to_result creates the array on first use and appends one object per call.
 * read_result_alerts turns the array back into Result_Alert records in order and skips elements
 * that have no usable id.
 */
#include "host/jsonrpc/json_rpc_alert.h"

#include <ace/Log_Msg.h>

const char* const JSON_RPC_ALERTS_KEY = "alerts";

int add_alert_to_result(json_spirit::Object& result, int level, std::uint64_t id,
                        const json_spirit::Value& params, int flags)
{
  json_spirit::Value& alerts = result[JSON_RPC_ALERTS_KEY];
  // A null entry, such as one the lookup above has just added, becomes an empty array.
  if (alerts.is_null())
    alerts = json_spirit::Array();
  if (alerts.type() != json_spirit::array_type)
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: \"%s\" of the result is not an array; alert %Q not added.\n",
                      JSON_RPC_ALERTS_KEY, static_cast<ACE_UINT64>(id)),
                     -1);
  json_spirit::Object alert;
  alert["level"] = level;
  // Stored as unsigned long long so that ids above the signed 64-bit range keep their value.
  alert["id"] = static_cast<unsigned long long>(id);
  alert["params"] = params;
  alert["flags"] = flags;
  alerts.get_array().emplace_back(std::move(alert));
  return 0;
}

std::vector<Result_Alert> read_result_alerts(const json_spirit::Object& result)
{
  std::vector<Result_Alert> out;
  const json_spirit::Array* alerts = json_spirit::object_get_array(result, JSON_RPC_ALERTS_KEY);
  if (alerts == nullptr)
    return out;
  for (const json_spirit::Value& v : *alerts) {
    Result_Alert alert;
    unsigned long long id = 0;
    // Both a non-object element and an "id" that does not read as an unsigned long long lead to a
    // skip.
    if (v.type() != json_spirit::obj_type || !json_spirit::object_get(v.get_obj(), "id", id)) {
      ACE_ERROR((LM_ERROR, "%N:%l: An alert of the result has no id; skipped.\n"));
      continue;
    }
    const json_spirit::Object& o = v.get_obj();
    alert.id = id;
    // A field that is missing keeps the Result_Alert default of 0 or null.
    json_spirit::object_get(o, "level", alert.level);
    json_spirit::object_get(o, "flags", alert.flags);
    json_spirit::object_get(o, "params", alert.params);
    out.push_back(std::move(alert));
  }
  return out;
}
