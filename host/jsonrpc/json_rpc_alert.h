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
#include <vector>

#include "host/json/value.h"

extern const char* const JSON_RPC_ALERTS_KEY;

// Appends one alert to result["alerts"] (made an empty array first when it
// is absent). 0; -1 (logged) when "alerts" holds something other than an
// array, which is left alone.
int add_alert_to_result(json_spirit::Object& result, int level, std::uint64_t id,
                        const json_spirit::Value& params, int flags);

// One alert as it travels in a result.
struct Result_Alert {
  int level = 0;
  std::uint64_t id = 0;
  json_spirit::Value params;
  int flags = 0;
};

// The alerts of `result`, in order. An element that is not an object with an
// unsigned "id" is skipped with a log line; a missing level or flags is 0,
// missing params null. No "alerts" (or one that is not an array) gives none.
std::vector<Result_Alert> read_result_alerts(const json_spirit::Object& result);

// Raises each alert of a servant's `result` on `job` through the job
// engine's write_job_alert (job, level, id, 0, params, flags), found by
// argument-dependent lookup where the job type is declared.
template <typename Job>
void send_alert_from_result(Job& job, const json_spirit::Object& result)
{
  for (const Result_Alert& alert : read_result_alerts(result))
    write_job_alert(job, alert.level, alert.id, 0, alert.params, alert.flags);
}

#endif
