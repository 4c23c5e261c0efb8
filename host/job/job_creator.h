#ifndef HOST_JOB_JOB_CREATOR_H
#define HOST_JOB_JOB_CREATOR_H

// What a module hands the engine to make its jobs: init and fini frame the
// creator's use; create makes the job of a definition, or nothing for a
// definition type the module does not run.

#include <ace/config-lite.h>

#include "host/job/job.h"
#include "host/job/job_definition.h"

class Job_Creator {
public:
  Job_Creator() = default;
  virtual ~Job_Creator() = default;

  Job_Creator(const Job_Creator&) = delete;
  Job_Creator& operator=(const Job_Creator&) = delete;

  // 0 on success.
  virtual int init(int argc, ACE_TCHAR* argv[]);
  virtual int fini();
  virtual Job_var create(Job_Definition_var definition) = 0;
};

// The deleter a module's factory stores for its creator.
typedef void (*Job_Creator_Deleter)(void*);
typedef Job_Creator* (*Job_Creator_Factory)(Job_Creator_Deleter*);

#endif
