#ifndef HOST_JOB_JOB_DEFINITION_READER_H
#define HOST_JOB_JOB_DEFINITION_READER_H

// A job definition document as the backup server hands it over:
//
//   {"id": "...", "uid": "...", "name": "...", "type": 1, "subtype": "full",
//    "agent": "...", "host_id": "...", "target": {"id": POOL, "device_id": DEVICE},
//    "schedules": [{"type": 7}], "max_seconds_retry": 600, "retry_count": 3,
//    "resumption_buffer_size": 10485760, "server_side_dedup": false,
//    "dest_rate_limits": [...], "src_rate_limits": [...],
//    "backup_protection_password": "...",
//    "scripts": {"precondition": "...", "pre_action": "...", "post_action": "...",
//                "ignore_pre_action_failure": false, "run_post_action_always": false,
//                "ignore_post_action_failure": false},
//    "source": {...}, "options": {...}}
//
// "id" (a non-empty string), "type" (an integer) and "source" (an object)
// are required; every other key is optional, but must have its kind.
// "subtype" is an integer or a subtype name. The "source" and "options"
// documents go through the module's parsers for the definition's type and
// become the definition's records.

#include <string>

#include "host/job/job_definition.h"
#include "host/job/job_module.h"
#include "host/json/value.h"

// False, with the reason in `why` (no document content in it), when the
// document is refused.
bool read_job_definition(const json_spirit::Value& doc, const Job_Module& module, Job_Definition& def,
                         std::string& why);

#endif
