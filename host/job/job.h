#ifndef HOST_JOB_JOB_H
#define HOST_JOB_JOB_H

// A job of the engine: one definition, its activity record, its log and
// what it reports. The module subclasses it (one class per job type) and
// overrides the control operations (the *_i members); the engine calls the
// public operations, which forward to them.
//
// Objects are reference counted (ACE_Event_Handler's counting operations)
// and held through Job_var. A new object starts with one reference,
// which the first Job_var takes over.
//
// What the job reports (run events, alerts, progress, log lines of its
// threads) goes to its event sink as JSON objects, each with "definition"
// (the definition id) and "event" (what happened). Without a sink they are
// dropped.

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Event_Handler.h>
#include <ace/Thread_Mutex.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/job/action_options.h"
#include "host/job/job_activity.h"
#include "host/job/job_definition.h"
#include "host/job/job_state.h"
#include "host/json/value.h"
#include "host/servant/log_msg_callback.h"

class Job;
struct Job_Report_Box;

class Job_Event_Sink {
public:
  virtual ~Job_Event_Sink() = default;
  // Called from any of the job's threads, possibly at the same time.
  virtual void job_event(const json_spirit::Object& event) = 0;
};

class Job : public ACE_Event_Handler {
public:
  // Opens the activity record named by the definition id (created when
  // missing, reset to idle). A definition whose id cannot name a record runs
  // on a record private to this process, with a warning.
  explicit Job(const Job_Definition_var& definition);
  ~Job() override;

  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // ----------------------------------------------------- engine operations
  // Starts a run: a fresh activity id, state STARTING, then start_i.
  int start(const Action_Options* opts);
  int stop(const Action_Options* opts) { return stop_i(opts); }
  int pause(const Action_Options* opts) { return pause_i(opts); }
  int resume(const Action_Options* opts) { return resume_i(opts); }
  // Waits until every run started has called complete(); false when
  // `max_ms` passed first (negative: no limit; 0: only looks).
  bool wait_complete(long max_ms);

  void set_event_sink(std::shared_ptr<Job_Event_Sink> sink);

  // How many hold the job: Job_var copies and the threads working on it. A
  // module's job must not outlive its library, so the engine waits for its
  // own reference to be the last before it unloads the module.
  long references() const { return references_.load(); }

  // The job's own count, in this library's code rather than ACE's, so that
  // the last holder's delete is ordered after every other holder's last use
  // in a way the thread checker can see.
  Reference_Count add_reference() override;
  Reference_Count remove_reference() override;

  // ------------------------------------------------- what the module calls
  const Job_Definition_var& definition() const { return definition_; }
  Job_Activity& activity() { return *activity_ptr_; }
  // The run's id: fresh for every start.
  std::string activity_id() const;

  // The job's log: records handed to it reach the sink as "log" events.
  // Shared, and safe to call from several threads (servant calls).
  ACE_Log_Msg_Callback_var log_msg_callback() const { return log_callback_; }
  // Routes the calling thread's log lines into the job's log as well, until
  // the thread calls clear_thread_log_msg_callback (before it lets go of the
  // job, whose log the thread's logger would otherwise still point to; on
  // the job's thread it also forgets the job of set_job_thread).
  void set_thread_log_msg_callback();
  static void clear_thread_log_msg_callback();
  // Records the calling thread as the job's thread; its log lines go to the
  // job's log as well, and the scripts it runs end when the run is asked to
  // stop (stop_requested). clear_thread_log_msg_callback forgets both.
  void set_job_thread();
  // The job whose thread the calling thread is, or null.
  static Job* of_job_thread();
  // True while the run is asked to end now: the activity state is CANCELING
  // or ABORTING, or this run's stop was asked (stop_asked). (A pause lets
  // what runs finish.)
  bool stop_requested() const;
  // Whether a stop was asked of the current run: by this process (a
  // CANCELING it set through state_i: the engine's stop or abort, the
  // agent's signal) or through the activity record (CANCELING, or CANCELED
  // where another process's run of the definition ended on that stop).
  // Held until the next start, since the record is shared by every process
  // running the definition and another one may overwrite the state
  // afterwards; a run asked to stop ends canceled whatever the record says
  // then.
  bool stop_asked();
  // The kernel's id of the last thread set_job_thread recorded; 0 before.
  // The job thread runs detached, so a program that is about to exit waits
  // for this id to leave /proc/self/task: until then the thread's own exit
  // (the destructors of its thread-local data) still runs, and would race
  // the process's exit handlers, which free some of the same data.
  pid_t job_thread_tid() const { return job_thread_tid_.load(); }
  // Waits, at most about max_ms, until that thread has left /proc/self/task;
  // at once when no thread was recorded. True when it is gone. For a program
  // about to exit, and for tests, which end their process after the run.
  bool wait_job_thread_gone(long max_ms) const;

  // Sets the activity record's state, and the run's own (run_state); 0.
  // Once the run has its outcome (COMPLETED, CANCELED, ERROR, PAUSED,
  // SKIPPED, or IDLE for a precondition that said not now), only another
  // outcome or the next start changes it: the engine's stop, abort, pause,
  // resume or switch then changes nothing, neither the run's state nor the
  // record, since the outcome's event may already be on its way (a reader
  // that is slow to take it holds the job's thread there).
  int state_i(Job_State state);
  int state(Job_State state) { return state_i(state); }
  // The state this process's run last set through state_i. The activity
  // record is shared by every process running the definition, and another
  // one's run may write it at any time; what this run reports ends with
  // this state. NONE before the first start.
  Job_State run_state() const { return static_cast<Job_State>(run_state_.load()); }
  // While this process's run is being stopped (its own state CANCELING or
  // ABORTING), writes that state into the activity record again when the
  // record shows no stop: a run of the definition that another process
  // starts meanwhile resets the record they share, and this run's servant
  // learns of its stop only from there. The engine calls it while the run
  // lasts; it never overwrites the run's outcome.
  void keep_stop_in_record();
  // Tells the engine the activity changed (a "sync" event with run_state); 0.
  int sync(const Action_Options* opts);
  // Ends the run: a "complete" event with the run's final state
  // (run_state), and wakes wait_complete.
  void complete();
  // The state the last complete() reported: the run's outcome, until the
  // next run completes. IDLE before any run completed.
  Job_State completed_state() const { return static_cast<Job_State>(completed_state_.load()); }

  // A value of the job's result (a "result" event, and kept).
  void set_result(const std::string& key, const json_spirit::Value& value);
  json_spirit::Object result() const;

  // Hands `event` to the sink with "definition" added.
  void report(json_spirit::Object event);

  // ------------------------------------------------ the module's overrides
  // Each returns 0 on success and -1 on refusal unless said otherwise; the
  // defaults refuse what the base cannot do.
  virtual int setup_ondemand_by_job() { return 0; }
  virtual int start_i(const Action_Options*) { return -1; }
  virtual int stop_i(const Action_Options*) { return -1; }
  virtual int enable_i(const Action_Options*) { return 0; }
  virtual int disable_i(const Action_Options*) { return 0; }
  virtual int pause_i(const Action_Options*) { return -1; }
  virtual int resume_i(const Action_Options*) { return -1; }
  virtual int abort_i(const Action_Options*) { return -1; }
  virtual int switch_i(const Action_Options*) { return -1; }
  virtual int remove_i(bool, const Action_Options*) { return 0; }
  virtual int update_i(Job_Definition_var) { return 0; }
  virtual int rollback_i() { return 0; }
  virtual int can_update_i(Job_State) { return 0; }
  virtual int setup_ondemand_i() { return 0; }
  // The run itself, on the job's thread; its result is the thread's.
  virtual void* run_i(const Action_Options*) { return nullptr; }

  // Scheduled runs are not this engine's business.
  int handle_timeout(const ACE_Time_Value&, const void*) override { return 0; }

private:
  Job_Definition_var definition_;
  Job_Activity_Handle activity_;
  std::unique_ptr<Job_Activity> private_activity_;
  Job_Activity* activity_ptr_ = nullptr;
  // Orders the changes of run_state_ against each other and against
  // keep_stop_in_record.
  mutable ACE_Thread_Mutex state_lock_;
  std::atomic<std::int32_t> run_state_{JOB_STATE_NONE};
  std::atomic<bool> stop_asked_{false};
  std::atomic<std::int32_t> completed_state_{JOB_STATE_IDLE};
  std::shared_ptr<Job_Report_Box> box_;
  ACE_Log_Msg_Callback_var log_callback_;

  std::atomic<Reference_Count> references_{1};
  mutable ACE_Thread_Mutex lock_;
  ACE_Condition_Thread_Mutex completed_cond_;
  std::shared_ptr<Job_Event_Sink> sink_;
  std::string activity_id_;
  json_spirit::Object result_;
  std::uint64_t runs_started_ = 0;
  std::uint64_t runs_completed_ = 0;
  ACE_thread_t job_thread_{};
  std::atomic<pid_t> job_thread_tid_{0};
};

// A counted reference to a job. Constructed from a raw pointer it takes over
// the reference the pointer carries (a new object's first); copies add one.
class Job_var {
public:
  Job_var() = default;
  explicit Job_var(Job* job) : job_(job) {}
  Job_var(const Job_var& other) : job_(other.job_)
  {
    if (job_ != nullptr)
      job_->add_reference();
  }
  Job_var(Job_var&& other) noexcept : job_(other.job_) { other.job_ = nullptr; }
  Job_var& operator=(Job_var other) noexcept
  {
    std::swap(job_, other.job_);
    return *this;
  }
  ~Job_var()
  {
    if (job_ != nullptr)
      job_->remove_reference();
  }

  Job* get() const { return job_; }
  Job* operator->() const { return job_; }
  Job& operator*() const { return *job_; }
  explicit operator bool() const { return job_ != nullptr; }

private:
  Job* job_ = nullptr;
};

#endif
