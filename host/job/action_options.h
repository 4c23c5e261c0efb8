#ifndef HOST_JOB_ACTION_OPTIONS_H
#define HOST_JOB_ACTION_OPTIONS_H

// The options the engine hands a job's control operation: a JSON object,
// possibly empty. Operations take them as a pointer, null when none.

#include "host/json/value.h"

typedef json_spirit::Object Action_Options;

#endif
