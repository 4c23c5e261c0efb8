#ifndef HADOOP_JOB_BACKUP_EXECUTOR_H
#define HADOOP_JOB_BACKUP_EXECUTOR_H

// The executor of backup jobs. Its work is not part of this build yet:
// every run fails with a log line. A definition without options fails the
// run before anything else.

#include "hadoop/job/hadoop_backup_job_options.h"
#include "hadoop/job/hadoop_backup_job_source.h"
#include "host/job/job_event_handler.h"
#include "job/job_executor_t.h"

namespace hadoop {

class Backup_Executor
  : public Job_Executor_T<Hadoop_Backup_Job_Source, Hadoop_Backup_Job_Options, Job_Event_Handler> {
public:
  explicit Backup_Executor(Job& job) : Job_Executor_T(job) {}
  ~Backup_Executor() override {}

protected:
  bool execute_i(const Action_Options* opts) override;
};

}  // namespace hadoop

#endif
