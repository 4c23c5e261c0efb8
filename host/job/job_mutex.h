#ifndef HOST_JOB_JOB_MUTEX_H
#define HOST_JOB_JOB_MUTEX_H

// Mutexes by key (a minor resource id): runs that must not overlap hold the
// key's mutex. It excludes runs of every agent process on the machine, not
// only of this one: a second `agent job` (another scheduler, a retry
// wrapper) waits like a second run in this process would. A key's mutex
// lives as long as the process.
//
// Taking it takes a process-wide mutex, then an exclusive lock on the key's
// lock file "/var/opt/kelvora/vantrel3/locks/<name>.lock" (mapped under the
// product root like every product path; the directory does not depend on
// COMPONENT, so every agent agrees on it). <name> is the key with every
// byte outside [A-Za-z0-9_-] written %XX, so any key names one plain file of
// that directory; a key too long for one file name is named by a hash of it
// instead. The system drops the file lock when a holder dies.

#include <ace/Thread_Mutex.h>

#include <string>

#include "host/util/file_lock.h"

class Job_Mutex {
public:
  static Job_Mutex& get(const std::string& key);

  Job_Mutex(const Job_Mutex&) = delete;
  Job_Mutex& operator=(const Job_Mutex&) = delete;

  // Takes the mutex without waiting: 0 when taken; -1 with errno EBUSY
  // while another run of this or another process holds it; -1 with another
  // errno when the lock file cannot be made or locked (nothing is held
  // then, and waiting would not help).
  int tryacquire();
  // Lets go of a mutex taken by tryacquire.
  void release();

  // The lock file, for messages.
  const std::string& lock_file() const { return lock_file_; }

  // The lock file's name for `key` (without directory).
  static std::string lock_file_name(const std::string& key);

private:
  explicit Job_Mutex(const std::string& key);

  ACE_Thread_Mutex in_process_;
  File_Lock across_processes_;  // used only by the holder of in_process_
  std::string const lock_dir_;
  std::string const lock_file_;
};

#endif
