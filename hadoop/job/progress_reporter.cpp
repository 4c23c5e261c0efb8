/*
 * Runs a joinable ACE thread that, between start and stop, wakes once per scaled period and
 * reports the activity record's progress through the event handler. executing_ is the state shared
 * with that thread. start sets it before spawning; stop clears it under wake_lock_, notifies wake_
 * so the sleeping thread makes one last report and exits, and then joins it.
 */
#include "hadoop/job/progress_reporter.h"

#include <ace/Log_Msg.h>

#include <chrono>

#include "host/util/backoff_sleep.h"

namespace hadoop {

Progress_Reporter::Progress_Reporter(Job& job, Job_Activity& act, Job_Event_Handler& evt_handler)
  : job_(job), act_(act), evt_handler_(evt_handler), executing_(false)
{
}

// Because destruction joins, the thread does not outlive the references it reads.
Progress_Reporter::~Progress_Reporter() { stop(); }

void Progress_Reporter::start()
{
  // A second start while a thread exists does nothing.
  if (spawned_)
    return;
  executing_ = true;
  if (ACE_Thread_Manager::instance()->spawn(&Progress_Reporter::run_progress, this,
                                            THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED,
                                            &thread_id_) < 0) {
    // The flag is cleared so that a later stop has nothing to wake and, with spawned_ still false,
    // no thread to join.
    executing_ = false;
    ACE_ERROR((LM_WARNING, "Failed to start the progress thread: %m; the job runs without progress reports.\n"));
    return;
  }
  spawned_ = true;
}

void Progress_Reporter::stop()
{
  {
    // Clearing the flag under the mutex the waiter holds means the thread cannot test the
    // predicate and then miss the notification.
    std::lock_guard<std::mutex> hold(wake_lock_);
    executing_ = false;
  }
  wake_.notify_all();
  if (!spawned_)
    return;
  ACE_Thread_Manager::instance()->join(thread_id_);
  spawned_ = false;
}

ACE_THR_FUNC_RETURN Progress_Reporter::run_progress(void* reporter)
{
  static_cast<Progress_Reporter*>(reporter)->get_progress();
  return 0;
}

void Progress_Reporter::wait_period()
{
  std::unique_lock<std::mutex> hold(wake_lock_);
  // The period is PERIOD_SECONDS times backoff_scale() as a double duration, for example 5 s at
  // scale 1 or 10 s at scale 2.
  auto const period = std::chrono::duration<double>(PERIOD_SECONDS * backoff_scale());
  // The predicate sends a spurious wakeup back to sleep, and makes the wait return at once if stop
  // already ran.
  wake_.wait_for(hold, period, [this] { return !executing_.value(); });
}

void* Progress_Reporter::get_progress()
{
  // The job's log callback is installed for this thread and removed before it returns, so its log
  // lines go through the job's callback.
  job_.set_thread_log_msg_callback();
  // At least one report, even for a call that ended before this thread
  // first looked at the flag.
  int last = 0;
  do {
    wait_period();
    int const now = act_.progress.load();
    if (now != last)
      last = now;
    evt_handler_.handle_progress(last, 0, 0, 0);
  } while (executing_.value());
  Job::clear_thread_log_msg_callback();
  return nullptr;
}

}  // namespace hadoop
