/*
 * Implements Job's run bookkeeping. Starts and completions are counted under lock_ for
 * wait_complete. The run's state is kept under state_lock_ and mirrored into the activity record.
 * Every report goes through a shared Job_Report_Box. The box is held by shared pointer by both the
 * job and its log callback, so a callback kept by servant code after the job is gone still reaches
 * a live box. A thread-local pointer tells code on the job's thread which job to ask about
 * stopping.
 */
#include "host/job/job.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <ace/Guard_T.h>
#include <ace/Log_Msg.h>
#include <ace/Log_Record.h>
#include <ace/OS_NS_Thread.h>
#include <ace/OS_NS_sys_time.h>

#include <cerrno>
#include <string>

#include "host/job/uuid.h"

// Where the job's reports go: shared by the job and its log callback, which
// servant calls may hold after the job has gone.
struct Job_Report_Box {
  ACE_Thread_Mutex lock;
  std::shared_ptr<Job_Event_Sink> sink;
  std::string definition_id;

  void report(json_spirit::Object event)
  {
    std::shared_ptr<Job_Event_Sink> target;
    {
      ACE_Guard<ACE_Thread_Mutex> guard(lock);
      // The sink is copied under the lock and called outside it. A slow sink therefore never
      // blocks set_event_sink, and a sink replaced meanwhile stays alive for this call.
      target = sink;
    }
    if (target == nullptr)
      return;
    event["definition"] = definition_id;
    target->job_event(event);
  }
};

namespace {

class Job_Log_Callback : public ACE_Log_Msg_Callback {
public:
  explicit Job_Log_Callback(std::shared_ptr<Job_Report_Box> box) : box_(std::move(box)) {}

  void log(ACE_Log_Record& record) override
  {
    std::string text = record.msg_data();
    // Trailing line ends are stripped, so "done\r\n" becomes "done".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    json_spirit::Object event;
    event["event"] = "log";
    event["priority"] = ACE_Log_Record::priority_name(static_cast<ACE_Log_Priority>(record.type()));
    event["text"] = text;
    box_->report(std::move(event));
  }

private:
  std::shared_ptr<Job_Report_Box> box_;
};

// The states a run ends in: what its outcome event reports.
bool is_outcome(Job_State state)
{
  switch (state) {
    case JOB_STATE_IDLE:
    case JOB_STATE_PAUSED:
    case JOB_STATE_COMPLETED:
    case JOB_STATE_CANCELED:
    case JOB_STATE_ERROR:
    case JOB_STATE_COMPLETED_WITH_ERRORS:
    case JOB_STATE_SKIPPED:
    case JOB_STATE_EXPIRED: return true;
    default: return false;
  }
}

// The job of set_job_thread, per thread: what the scripts run on that
// thread ask whether to stop.
thread_local Job* this_threads_job = nullptr;

}  // namespace

Job::Job(const Job_Definition_var& definition)
  : definition_(definition), completed_cond_(lock_)
{
  // Turns on the reference-counting policy, so ACE code that holds the handler goes through
  // add_reference and remove_reference.
  reference_counting_policy().value(ACE_Event_Handler::Reference_Counting_Policy::ENABLED);
  auto box = std::make_shared<Job_Report_Box>();
  box->definition_id = definition_->id();
  box_ = box;
  log_callback_ = std::make_shared<Job_Log_Callback>(box);

  // If the open fails, the job works on a heap record of its own. activity_ptr_ points at
  // whichever record is in use, and init runs on either.
  if (activity_.open(definition_->id().c_str(), true, true, 0750) == 0) {
    activity_ptr_ = activity_.get();
  } else {
    ACE_ERROR((LM_WARNING, "Job '%s' keeps its activity in this process only: %m.\n",
               definition_->id().c_str()));
    private_activity_.reset(new Job_Activity());
    activity_ptr_ = private_activity_.get();
  }
  activity_ptr_->init();
}

Job::~Job() {}

ACE_Event_Handler::Reference_Count Job::add_reference() { return ++references_; }

ACE_Event_Handler::Reference_Count Job::remove_reference()
{
  // The holder whose decrement reaches 0 deletes the job. Because the count starts at 1, the first
  // Job_var takes over the constructor's reference.
  Reference_Count const left = --references_;
  if (left == 0)
    delete this;
  return left;
}

int Job::start(const Action_Options* opts)
{
  {
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    activity_id_ = new_uuid_string();
    ++runs_started_;
  }
  // Cleared before STARTING, so a stop asked of the last run does not end this one.
  stop_asked_ = false;
  {
    // The last run's outcome gives way to this one.
    ACE_Guard<ACE_Thread_Mutex> guard(state_lock_);
    // Reset directly because state_i will not move from an outcome such as COMPLETED to STARTING.
    run_state_ = JOB_STATE_NONE;
  }
  state_i(JOB_STATE_STARTING);
  int const rc = start_i(opts);
  if (rc != 0) {
    // Nothing runs, so nothing will complete this start.
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    --runs_started_;
  }
  return rc;
}

bool Job::wait_complete(long max_ms)
{
  ACE_Time_Value deadline = ACE_OS::gettimeofday();
  // max_ms is split into seconds and microseconds: 2500 gives 2 s and 500000 µs.
  deadline += ACE_Time_Value(max_ms / 1000, (max_ms % 1000) * 1000);
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  while (runs_completed_ < runs_started_) {
    if (max_ms == 0)
      return false;
    // A negative max_ms waits with no deadline. On a timeout the counts are checked once more in
    // case a completion arrived just then. Any other wake-up goes back to the loop's check.
    if (completed_cond_.wait(max_ms > 0 ? &deadline : nullptr) != 0 && errno == ETIME)
      return runs_completed_ >= runs_started_;
  }
  return true;
}

void Job::set_event_sink(std::shared_ptr<Job_Event_Sink> sink)
{
  ACE_Guard<ACE_Thread_Mutex> guard(box_->lock);
  box_->sink = std::move(sink);
}

std::string Job::activity_id() const
{
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  return activity_id_;
}

void Job::set_thread_log_msg_callback()
{
  ACE_Log_Msg* log = ACE_Log_Msg::instance();
  log->msg_callback(log_callback_.get());
  log->set_flags(ACE_Log_Msg::MSG_CALLBACK);
}

void Job::clear_thread_log_msg_callback()
{
  // The callback is the thread's own; the flag that enables callbacks is
  // the process's, and other threads' callbacks still need it.
  ACE_Log_Msg::instance()->msg_callback(nullptr);
  // Also forgets the job of set_job_thread, so of_job_thread returns null afterwards.
  this_threads_job = nullptr;
}

void Job::set_job_thread()
{
  set_thread_log_msg_callback();
  this_threads_job = this;
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  job_thread_ = ACE_OS::thr_self();
  // The kernel thread id comes from the raw syscall because that is the id /proc/self/task lists,
  // and wait_job_thread_gone looks for it there.
  job_thread_tid_ = static_cast<pid_t>(::syscall(SYS_gettid));
}

Job* Job::of_job_thread() { return this_threads_job; }

bool Job::stop_requested() const
{
  std::int32_t const state = activity_ptr_->state.load();
  return state == JOB_STATE_CANCELING || state == JOB_STATE_ABORTING || stop_asked_.load();
}

bool Job::stop_asked()
{
  std::int32_t const state = activity_ptr_->state.load();
  // CANCELED counts too, since another process's run may have ended on the stop before this one
  // looked. Once set, the flag stays until the next start.
  if (state == JOB_STATE_CANCELING || state == JOB_STATE_CANCELED)
    stop_asked_ = true;
  return stop_asked_.load();
}

bool Job::wait_job_thread_gone(long max_ms) const
{
  pid_t const tid = job_thread_tid();
  if (tid == 0)
    return true;
  std::string const task = "/proc/self/task/" + std::to_string(tid);
  timespec const pause = {0, 5 * 1000 * 1000};
  // Polls every 5 ms and counts sleep time rather than clock time, so the wait can run somewhat
  // past max_ms. With max_ms 0 it returns false at once if the thread still exists.
  for (long waited = 0; access(task.c_str(), F_OK) == 0; waited += 5) {
    if (waited >= max_ms)
      return false;
    nanosleep(&pause, nullptr);
  }
  return true;
}

int Job::state_i(Job_State state)
{
  ACE_Guard<ACE_Thread_Mutex> guard(state_lock_);
  // Only another outcome can replace an outcome: after COMPLETED a CANCELING is dropped, but ERROR
  // still lands. Returns 0 either way.
  if (is_outcome(static_cast<Job_State>(run_state_.load())) && !is_outcome(state))
    return 0;
  // Setting CANCELING also marks the stop as asked, so stop_asked stays true even if another
  // process later overwrites the record.
  if (state == JOB_STATE_CANCELING)
    stop_asked_ = true;
  run_state_ = static_cast<std::int32_t>(state);
  activity_ptr_->state = static_cast<std::int32_t>(state);
  return 0;
}

void Job::keep_stop_in_record()
{
  ACE_Guard<ACE_Thread_Mutex> guard(state_lock_);
  std::int32_t const mine = run_state_.load();
  if (mine != JOB_STATE_CANCELING && mine != JOB_STATE_ABORTING)
    return;
  std::int32_t seen = activity_ptr_->state.load();
  if (seen == JOB_STATE_CANCELING || seen == JOB_STATE_CANCELED || seen == JOB_STATE_ABORTING)
    return;
  // Only over what was seen: another process may be writing its own state.
  activity_ptr_->state.compare_exchange_strong(seen, mine);
}

int Job::sync(const Action_Options*)
{
  json_spirit::Object event;
  event["event"] = "sync";
  event["state"] = static_cast<int>(run_state_.load());
  report(std::move(event));
  return 0;
}

void Job::complete()
{
  std::int32_t const state = run_state_.load();
  // Stored before the count is raised under lock_, so a waiter woken in wait_complete reads this
  // run's outcome.
  completed_state_ = state;
  json_spirit::Object event;
  event["event"] = "complete";
  event["state"] = static_cast<int>(state);
  report(std::move(event));
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  ++runs_completed_;
  completed_cond_.broadcast();
}

void Job::set_result(const std::string& key, const json_spirit::Value& value)
{
  {
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    // A repeated key replaces the value stored earlier.
    result_[key] = value;
  }
  json_spirit::Object event;
  event["event"] = "result";
  event["key"] = key;
  event["value"] = value;
  report(std::move(event));
}

json_spirit::Object Job::result() const
{
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  return result_;
}

void Job::report(json_spirit::Object event) { box_->report(std::move(event)); }
