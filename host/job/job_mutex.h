#ifndef HOST_JOB_JOB_MUTEX_H
#define HOST_JOB_JOB_MUTEX_H

// Process-wide mutexes by key (a minor resource id): runs that must not
// overlap hold the key's mutex. A key's mutex lives as long as the process.

#include <ace/Thread_Mutex.h>

#include <string>

class Job_Mutex {
public:
  static ACE_Thread_Mutex& get(const std::string& key);
};

#endif
