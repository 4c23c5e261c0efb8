#ifndef JOB_DEFAULT_JOB_CREATOR_T_H
#define JOB_DEFAULT_JOB_CREATOR_T_H

// A creator of two job types: BACKUP_JOB for backup definitions (type 1),
// RESTORE_JOB for restore definitions (type 2). Any other type gives an
// empty result with errno untouched; running out of memory gives an empty
// result with errno ENOMEM.

#include <cerrno>
#include <new>

#include "host/job/job_creator.h"

template <typename BACKUP_JOB, typename RESTORE_JOB>
class Default_Job_Creator_T : public Job_Creator {
public:
  ~Default_Job_Creator_T() override {}

  Job_var create(Job_Definition_var definition) override
  {
    if (definition.get() == nullptr)
      return Job_var();
    switch (definition->type()) {
      case JOB_DEFINITION_BACKUP: return make<BACKUP_JOB>(definition);
      case JOB_DEFINITION_RESTORE: return make<RESTORE_JOB>(definition);
      default: return Job_var();
    }
  }

private:
  template <typename JOB>
  static Job_var make(const Job_Definition_var& definition)
  {
    try {
      JOB* job = new (std::nothrow) JOB(definition);
      if (job == nullptr)
        errno = ENOMEM;
      return Job_var(job);
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return Job_var();
    }
  }
};

#endif
