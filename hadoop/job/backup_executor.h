#ifndef HADOOP_JOB_BACKUP_EXECUTOR_H
#define HADOOP_JOB_BACKUP_EXECUTOR_H

// The executor of backup jobs. Its work is not part of this build yet:
// every run fails with a log line. A definition without options fails the
// run before anything else.

#include <string>

#include "hadoop/job/hadoop_backup_job_options.h"
#include "hadoop/job/hadoop_backup_job_source.h"
#include "host/job/job_event_handler.h"
#include "job/job_executor_t.h"

namespace hadoop {

class Backup_Executor
  : public Job_Executor_T<Hadoop_Backup_Job_Source, Hadoop_Backup_Job_Options, Job_Event_Handler> {
public:
  explicit Backup_Executor(Job& job) : Job_Executor_T(job), subtype_(job.definition()->subtype()) {}
  ~Backup_Executor() override {}

  // Writes the run's description into `metadata` (the "metadata" of the
  // "hadoop.backup" request; keys already there are replaced) and sets
  // backup_uri_ to "<host id>/<minor resource id>".
  void get_metadata(json_spirit::Object& metadata);

protected:
  bool execute_i(const Action_Options* opts) override;

  // The run's subtype (full, incremental, ...), after any switch to full.
  int subtype_;
  // Storage prefix of the run's backup set.
  std::string uri_prefix_;
  std::string backup_uri_;
  // Scheme of the storage pool's URL, whether it spans devices, its cipher.
  std::string pool_type_;
  bool multidevice_ = false;
  std::string encryption_ = "none";
};

}  // namespace hadoop

#endif
