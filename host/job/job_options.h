#ifndef HOST_JOB_JOB_OPTIONS_H
#define HOST_JOB_JOB_OPTIONS_H

// The base of a module's job options record: how a job runs. Opaque to the
// host, which can only ask it to write itself back as JSON.

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>
#include <yajl/yajl_gen.h>

class Job_Options {
public:
  Job_Options() {}
  virtual ~Job_Options() {}

  // Writes the record as one JSON map; 0 on success.
  virtual int generate(yajl_gen_t* gen) = 0;
};

typedef ACE_Refcounted_Auto_Ptr<Job_Options, ACE_Thread_Mutex> Job_Options_var;

#endif
