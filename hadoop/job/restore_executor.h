#ifndef HADOOP_JOB_RESTORE_EXECUTOR_H
#define HADOOP_JOB_RESTORE_EXECUTOR_H

// The executor of restore jobs. Its work is not part of this build yet:
// every run fails with a log line. A definition without options restores
// with the defaults of Hadoop_Restore_Job_Options.

#include "hadoop/job/hadoop_restore_job_options.h"
#include "hadoop/job/hadoop_restore_job_source.h"
#include "host/job/job_event_handler.h"
#include "job/job_executor_t.h"

namespace hadoop {

class Restore_Executor
  : public Job_Executor_T<Hadoop_Restore_Job_Source, Hadoop_Restore_Job_Options, Job_Event_Handler> {
public:
  explicit Restore_Executor(Job& job) : Job_Executor_T(job) {}
  ~Restore_Executor() override {}

protected:
  bool execute_i(const Action_Options* opts) override;

  // The definition's options, or the defaults when it has none.
  const Hadoop_Restore_Job_Options& options() const { return opts_ != nullptr ? *opts_ : defaults_; }

private:
  Hadoop_Restore_Job_Options defaults_;
};

}  // namespace hadoop

#endif
