#ifndef JOB_DEFAULT_JOB_T_H
#define JOB_DEFAULT_JOB_T_H

// A job whose runs are driven by EXECUTOR (a Job_Executor_T constructed
// from the job). start_i hands the run to a detached thread of its own;
// the other control operations build an executor, call it and drop it.
// This base refuses stop and resume; Controllable_Job_T accepts them.
//
// A thread that works on the job (a run, a rollback) holds a reference to
// it, so the engine may drop its Job_var while the thread still runs.

#include <ace/Thread_Manager.h>

#include <atomic>
#include <memory>

#include "host/job/job.h"
#include "host/job/uuid.h"
#include "job/run_options.h"
#include "lumo/check.h"
#include "lumo/smart_ptr_macros.h"
#include "lumo/thread_helper.h"

template <typename EXECUTOR>
class Default_Job_T : public Job {
public:
  explicit Default_Job_T(const Job_Definition_var& definition) : Job(definition) {}
  ~Default_Job_T() override {}

  int handle_exception(ACE_HANDLE) override { return 0; }

  int start_i(const Action_Options* opts) override
  {
    std::unique_ptr<Run_Options> opt = make_unique_nothrow<Run_Options>();
    LUMO_CHECK_NOT_NULL(opt, -1);
    opt->job = this;
    if (opts != nullptr)
      opt->opts = *opts;
    add_reference();
    ACE_thread_t id{};
    if (ACE_Thread_Manager::instance()->spawn(&Default_Job_T::run, opt.get(),
                                              THR_NEW_LWP | THR_DETACHED | THR_INHERIT_SCHED,
                                              &id) < 0) {
      remove_reference();
      return -1;
    }
    thr_id_ = id;
    opt.release();
    return 0;
  }

  int stop_i(const Action_Options*) override { return -1; }
  int resume_i(const Action_Options*) override { return -1; }

  int abort_i(const Action_Options*) override
  {
    int const rc = state_i(JOB_STATE_CANCELING);
    ACE_Thread_Manager::instance()->cancel(thr_id_.load(), 0);
    return rc;
  }

  int remove_i(bool, const Action_Options*) override
  {
    for (const auto& schedule : definition()->schedules()) {
      if (schedule != nullptr && schedule->type == Job_Schedule::TYPE_ONDEMAND) {
        EXECUTOR executor(*this);
        executor.remove_ondemand();
      }
    }
    EXECUTOR executor(*this);
    executor.remove();
    return 0;
  }

  int update_i(Job_Definition_var definition) override
  {
    EXECUTOR executor(*this);
    executor.update(definition);
    return 0;
  }

  int rollback_i() override
  {
    Thread_Helper runner(THR_NEW_LWP | THR_DETACHED | THR_INHERIT_SCHED, ACE_DEFAULT_THREAD_PRIORITY);
    add_reference();
    if (runner.spawn(&Default_Job_T::run_rollback, this) < 0) {
      remove_reference();
      return -1;
    }
    return 0;
  }

  int setup_ondemand_i() override
  {
    EXECUTOR executor(*this);
    return executor.setup_ondemand() ? 0 : -1;
  }

  void* run_i(const Action_Options* opts) override
  {
    set_job_thread();
    uuid_string_to_binary(definition()->uid(), activity().uid);
    {
      EXECUTOR executor(*this);
      executor.execute(opts);
    }
    complete();
    return nullptr;
  }

  // The job thread: runs the run and lets go of the record and the job.
  static ACE_THR_FUNC_RETURN run(void* arg)
  {
    std::unique_ptr<Run_Options> opt(static_cast<Run_Options*>(arg));
    auto* job = static_cast<Default_Job_T*>(opt->job);
    job->run_i(opt->opts.empty() ? nullptr : &opt->opts);
    Job::clear_thread_log_msg_callback();
    opt.reset();
    job->remove_reference();
    return 0;
  }

  void* run_rollback()
  {
    {
      EXECUTOR executor(*this);
      executor.rollback();
    }
    remove_reference();
    return nullptr;
  }

protected:
  std::atomic<ACE_thread_t> thr_id_{};
};

#endif
