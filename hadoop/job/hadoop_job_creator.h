#ifndef HADOOP_JOB_HADOOP_JOB_CREATOR_H
#define HADOOP_JOB_HADOOP_JOB_CREATOR_H

// The module's job creator: backup definitions (type 1) become controllable
// jobs over the backup executor, restore definitions (type 2) over the
// restore executor. The host gets it from _make_Hadoop_Job_Creator.

#include "hadoop/job/backup_executor.h"
#include "hadoop/job/restore_executor.h"
#include "job/controllable_job_t.h"
#include "job/default_job_creator_t.h"

class Hadoop_Job_Creator
  : public Default_Job_Creator_T<Controllable_Job_T<hadoop::Backup_Executor>,
                                 Controllable_Job_T<hadoop::Restore_Executor>> {
public:
  ~Hadoop_Job_Creator() override {}

  // -1 when the host's base refuses, else 0.
  int init(int argc, ACE_TCHAR* argv[]) override;
  int fini() override;
};

extern "C" {
// Stores the (unexported) deleter when `gobbler` is not null; a new
// creator, or null with errno ENOMEM.
Job_Creator* _make_Hadoop_Job_Creator(Job_Creator_Deleter* gobbler);
void _gobble_Hadoop_Job_Creator(void* creator);
}

#endif
