#include "host/jsonrpc/json_rpc_alert.h"

#include <ace/Log_Msg.h>

const char* const JSON_RPC_ALERTS_KEY = "alerts";

int add_alert_to_result(json_spirit::Object& result, int level, std::uint64_t id,
                        const json_spirit::Value& params, int flags)
{
  json_spirit::Value& alerts = result[JSON_RPC_ALERTS_KEY];
  if (alerts.is_null())
    alerts = json_spirit::Array();
  if (alerts.type() != json_spirit::array_type)
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l: \"%s\" of the result is not an array; alert %Q not added.\n",
                      JSON_RPC_ALERTS_KEY, static_cast<ACE_UINT64>(id)),
                     -1);
  json_spirit::Object alert;
  alert["level"] = level;
  alert["id"] = static_cast<unsigned long long>(id);
  alert["params"] = params;
  alert["flags"] = flags;
  alerts.get_array().emplace_back(std::move(alert));
  return 0;
}
