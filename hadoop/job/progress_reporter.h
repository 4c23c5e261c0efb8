#ifndef HADOOP_JOB_PROGRESS_REPORTER_H
#define HADOOP_JOB_PROGRESS_REPORTER_H

// The progress thread an executor runs while its servant request is out:
// every 5 seconds (scaled by the back-off setting) it reports the progress
// percentage that the servant keeps in the job's activity record. It only
// reads the record. stop() cuts the current wait short: the thread reports
// once more, with the progress the call ended at, and ends; stop() waits for
// that. A servant call therefore never lasts longer for being watched.
//
//   Progress_Reporter progress(job_, act_, evt_handler_);
//   progress.start();
//   ... the servant call ...
//   progress.stop();

#include <ace/Atomic_Op.h>
#include <ace/Thread_Mutex.h>
#include <ace/Thread_Manager.h>

#include <condition_variable>
#include <mutex>

#include "host/job/job.h"
#include "host/job/job_event_handler.h"

namespace hadoop {

class Progress_Reporter {
public:
  static const unsigned int PERIOD_SECONDS = 5;

  Progress_Reporter(Job& job, Job_Activity& act, Job_Event_Handler& evt_handler);
  // Stops a thread still running.
  ~Progress_Reporter();

  Progress_Reporter(const Progress_Reporter&) = delete;
  Progress_Reporter& operator=(const Progress_Reporter&) = delete;

  // A thread that cannot start is logged; the run goes on without reports.
  void start();
  void stop();

  static ACE_THR_FUNC_RETURN run_progress(void* reporter);
  void* get_progress();

private:
  Job& job_;
  Job_Activity& act_;
  Job_Event_Handler& evt_handler_;
  // Sleeps one period, or less when stop() is called meanwhile.
  void wait_period();

  ACE_Atomic_Op<ACE_Thread_Mutex, bool> executing_;
  std::mutex wake_lock_;
  std::condition_variable wake_;
  ACE_thread_t thread_id_{};
  bool spawned_ = false;
};

}  // namespace hadoop

#endif
