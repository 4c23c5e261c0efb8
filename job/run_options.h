#ifndef JOB_RUN_OPTIONS_H
#define JOB_RUN_OPTIONS_H

// What the starting thread hands a job thread: the job and the options the
// engine passed to start (empty when none).

#include "host/job/action_options.h"

struct Run_Options {
  void* job = nullptr;
  Action_Options opts;
};

#endif
