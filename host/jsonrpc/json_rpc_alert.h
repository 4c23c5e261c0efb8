#ifndef HOST_JSONRPC_JSON_RPC_ALERT_H
#define HOST_JSONRPC_JSON_RPC_ALERT_H

// Job alerts that a servant handler raises travel back inside its result (or
// inside the data of its error reply) under "alerts", one object per alert
// in the order raised:
//
//   {"alerts": [{"level": 7, "id": 8070451011452796929, "params": null, "flags": 0}, ...]}
//
// "id" is the unsigned 64-bit alert id, "params" null or an array of
// strings. The job side turns each into a job alert.

#include <cstdint>

#include "host/json/value.h"

extern const char* const JSON_RPC_ALERTS_KEY;

// Appends one alert to result["alerts"] (made an empty array first when it
// is absent). 0; -1 (logged) when "alerts" holds something other than an
// array, which is left alone.
int add_alert_to_result(json_spirit::Object& result, int level, std::uint64_t id,
                        const json_spirit::Value& params, int flags);

#endif
