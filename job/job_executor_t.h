#ifndef JOB_JOB_EXECUTOR_T_H
#define JOB_JOB_EXECUTOR_T_H

// The frame of one run of a job: the definition's password check,
// precondition and condition, then pre-action, the executor's own work
// (execute_i) and post-action, and the outcome event chosen from the
// activity state. An executor is built for every run and every control
// operation, so its constructor only takes references: the job outlives it
// and holds the definition.
//
// SRC and OPTS are the module's source and options records; a definition
// whose records are of another type runs with null pointers (no source: the
// run ends at once; no options: execute_i decides).

#include <ace/OS_NS_time.h>

#include "host/job/action_options.h"
#include "host/job/execute_script.h"
#include "host/job/job.h"
#include "lumo/check.h"

template <typename SRC, typename OPTS, typename EVT>
class Job_Executor_T {
public:
  explicit Job_Executor_T(Job& job)
    : job_(job),
      def_(*job.definition()),
      tgt_(def_.target()),
      act_(job.activity()),
      evt_handler_(job),
      src_(dynamic_cast<SRC*>(def_.source().get())),
      opts_(dynamic_cast<OPTS*>(def_.options().get()))
  {
  }
  virtual ~Job_Executor_T() {}

  Job_Executor_T(const Job_Executor_T&) = delete;
  Job_Executor_T& operator=(const Job_Executor_T&) = delete;

  virtual bool remove() { return true; }
  virtual bool setup_ondemand() { return true; }
  virtual bool remove_ondemand() { return true; }
  virtual bool update(Job_Definition_var) { return true; }
  virtual bool rollback() { return true; }

  // One run; true when it succeeded, was skipped, or its precondition or
  // condition said not now. A stop that ended the precondition ends the
  // run canceled (aborted: failed), never idle.
  bool execute(const Action_Options* opts)
  {
    LUMO_CHECK_NOT_NULL(src_, false);
    if (!def_.backup_protection_password().empty()) {
      int const code = check_password();
      if (code != 0) {
        evt_handler_.handle_failure(code, nullptr);
        return false;
      }
    }
    if (!is_active(opts)) {
      act_.last_run_time = static_cast<std::int64_t>(ACE_OS::time());
      job_.state(JOB_STATE_SKIPPED);
      return true;
    }
    if (!execute_precondition() || !check_condition()) {
      // A stop ends a running precondition too: that is the operator's
      // request, not the precondition's answer, and must not read as one.
      if (job_.stop_requested()) {
        report_unfinished();
        return false;
      }
      std::int64_t const now = static_cast<std::int64_t>(ACE_OS::time());
      act_.start_time = now;
      act_.last_run_time = now;
      job_.state(JOB_STATE_IDLE);
      job_.sync(nullptr);
      return true;
    }
    evt_handler_.handle_start_job();
    bool const pre = execute_pre_action();
    bool const work = pre && execute_i(opts);
    bool post = true;
    if (work || def_.run_post_action_always())
      post = execute_post_action();
    if (pre && work && post) {
      evt_handler_.handle_success();
      return true;
    }
    report_unfinished();
    return false;
  }

  bool execute_precondition()
  {
    return execute_script(def_.precondition(), false, ACE_Log_Msg_Callback_var());
  }

protected:
  virtual bool execute_i(const Action_Options* opts) = 0;

  // The outcome of a run that did not finish: canceled when its stop was
  // asked (Job::stop_asked, whatever another process wrote into the shared
  // record since), paused when the activity state asks for a pause, else
  // failed.
  void report_unfinished()
  {
    if (job_.stop_asked())
      evt_handler_.handle_canceled();
    else if (act_.state.load() == JOB_STATE_PAUSING)
      evt_handler_.handle_paused();
    else
      evt_handler_.handle_failure(-1, nullptr);
  }

  // Succeeds when the script did (or its failure is to be ignored) and the
  // job still runs: a stop or pause during the pre-action skips the work.
  virtual bool execute_pre_action()
  {
    bool const ran = execute_script(def_.pre_action(), false, job_.log_msg_callback());
    return (ran || def_.ignore_pre_action_failure()) && act_.state.load() == JOB_STATE_RUNNING;
  }

  virtual bool execute_post_action()
  {
    if (def_.post_action().empty())
      return true;
    if (act_.state.load() != JOB_STATE_COMPLETING)
      job_.state(JOB_STATE_COMPLETING);
    return execute_script(def_.post_action(), false, job_.log_msg_callback()) ||
           def_.ignore_post_action_failure();
  }

  virtual bool check_condition() { return true; }
  virtual bool is_active(const Action_Options*) { return true; }
  // The protection password is not verified here: any password passes.
  virtual int check_password() { return 0; }

  Job& job_;
  Job_Definition& def_;
  Job_Target& tgt_;
  Job_Activity& act_;
  EVT evt_handler_;
  SRC* src_;
  OPTS* opts_;
};

#endif
