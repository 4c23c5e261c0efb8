#ifndef HADOOP_SERVANT_HIVE_HIVE_REQUEST_H
#define HADOOP_SERVANT_HIVE_HIVE_REQUEST_H

// What the Hive servant handlers share: the host's request frame with the
// request's record loaded from its params, the beeline client of the
// record's Hive service, the job's activity record, and the checks on the
// values a request hands in before they name anything.
//
// Every request that passes the frame gets exactly one reply: bad params are
// answered -32602, failures inside the servant -32603.

#include <memory>
#include <string>

#include <ace/Log_Msg.h>

#include "hadoop/common/hive/base_param.h"
#include "hadoop/hive_client/beeline/beeline_client.h"
#include "host/job/job_activity.h"
#include "host/servant/request_frame.h"

namespace hive {

// The params message of every Hive handler but the dump and restore ones.
extern const char* const PARAMS_MUST_BE_OBJECT;
// The retry limit of every beeline client of the servant, in seconds.
const unsigned BEELINE_RETRY_SECONDS = 600;

// Opens the frame and loads `param`; false when the request was answered
// (or dropped) already, frame.status() being the handler's result. A load
// failure logs `load_log_line` (when given) and is answered -32602.
template <class Param>
bool open_request(Request_Frame& frame, JSON_RPC_Channel_ptr sender, const JSON_RPC_Object_var& obj,
                  const char* params_message, Param& param, const char* load_log_line, const char* load_error)
{
  return frame.open_loaded(sender, obj, params_message, param, load_log_line, load_error);
}

// A beeline client of the record's service with its "logging" as flags,
// opened; null when it cannot be allocated or does not open.
std::unique_ptr<beeline::Beeline_Client> open_beeline(const Base_Param& param);

// A job definition id names one activity record file: 1 to 128 characters
// of [A-Za-z0-9._-], not "." or "..".
bool valid_job_def_id(const std::string& id);

// Maps the activity record of `job_def_id` (refusing an id that is not
// valid); false when it cannot be mapped.
bool open_activity(Job_Activity_Handle& act, const std::string& job_def_id);
// True only while the job is being canceled (state 8): a canceled or
// aborting job, or a record that is not mapped, lets the work go on.
bool is_canceling(const Job_Activity_Handle& act);

// `path` normalised in place; false when it is not absolute or names a
// ".." component (a request value must not climb out of where it points).
bool safe_absolute_path(std::string& path);

}  // namespace hive

#endif
