#ifndef JOB_CONTROLLABLE_JOB_T_H
#define JOB_CONTROLLABLE_JOB_T_H

// The job the module's creator makes: the engine's stop, pause, resume,
// switch and abort become activity states, which the running executor and
// the servant poll.

#include "job/default_job_t.h"

template <typename EXECUTOR>
class Controllable_Job_T : public Default_Job_T<EXECUTOR> {
public:
  explicit Controllable_Job_T(const Job_Definition_var& definition)
    : Default_Job_T<EXECUTOR>(definition)
  {
  }
  ~Controllable_Job_T() override {}

  using Default_Job_T<EXECUTOR>::abort_i;

  int stop_i(const Action_Options*) override { return this->state_i(JOB_STATE_CANCELING); }
  int pause_i(const Action_Options*) override { return this->state_i(JOB_STATE_PAUSING); }
  int resume_i(const Action_Options*) override { return this->state_i(JOB_STATE_RUNNING); }
  int switch_i(const Action_Options*) override { return this->state_i(JOB_STATE_SWITCHING); }
  virtual int abort_i() { return this->state_i(JOB_STATE_ABORTING); }
};

#endif
