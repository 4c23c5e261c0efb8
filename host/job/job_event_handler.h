#ifndef HOST_JOB_JOB_EVENT_HANDLER_H
#define HOST_JOB_JOB_EVENT_HANDLER_H

// The outcome events of one run of a job. Each sets the activity record's
// state (start: RUNNING with the start time; success: COMPLETED; paused:
// PAUSED; canceled: CANCELED; failure: ERROR; the last four also the last
// run time) and reports the event through the job.

#include <cstdint>
#include <string>

class Job;

class Job_Event_Handler {
public:
  explicit Job_Event_Handler(Job& job) : job_(job) {}

  void handle_start_job();
  void handle_success();
  void handle_paused();
  void handle_canceled();
  // `format` (printf style, may be null) describes the failure.
  void handle_failure(int code, const char* format, ...);
  void handle_progress(int percent, std::uint64_t size, std::uint64_t set_size,
                       std::uint64_t set_storage_size);

  // The id of the running job's current run.
  std::string job_act_id() const;

private:
  void finish(int state, const char* event);

  Job& job_;
};

#endif
