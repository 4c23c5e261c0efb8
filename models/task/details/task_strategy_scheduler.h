#ifndef MODELS_TASK_DETAILS_TASK_STRATEGY_SCHEDULER_H
#define MODELS_TASK_DETAILS_TASK_STRATEGY_SCHEDULER_H

// The core of the task scheduler: one priority queue of waiting tasks per
// owner, one scheduler thread that hands tasks to the worker pool as far as
// the queue strategies allow, outcome counts, re-queuing of tasks that ask
// for it, and a stop predicate.
//
// Dispatch: the scheduler thread makes passes over the owners in ascending
// key order and gives each owner at most one dispatch per pass. A pass
// follows each completion or a wait of at most SLEEP_INTERVAL seconds; so
// with a single owner at most one more task is put in flight per pass.
// Completions are counted, not only signalled: several reported before the
// scheduler thread wakes would otherwise bring one pass between them, and
// the starts they were owed would wait for the timed passes. Enqueueing does
// not wake the scheduler thread.
//
// Locks, always in this order: mutex_ (the scheduler lock), the strategy's
// lock, the pool's queue lock. The hand-over to the pool happens with mutex_
// held, so the pool's queue is sized to hold the dispatch limit without
// blocking. Worker threads take mutex_ only in complete_callback.
//
// The end of the run is decided with mutex_ held and latched in stopped_
// at once, so enqueue_task refuses every task from that decision on: none
// is accepted that no pass would ever look at.

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Guard_T.h>
#include <ace/Log_Msg.h>
#include <ace/OS_NS_errno.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/Task_T.h>
#include <ace/Thread_Mutex.h>
#include <ace/Time_Value.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "models/task/details/task_worker.h"
#include "models/task/task_base.h"

template <typename TASK_TYPE, typename WORKER_TYPE, typename STRATEGY_TYPE>
class Task_Strategy_Scheduler : public ACE_Task<ACE_MT_SYNCH> {
public:
  typedef std::shared_ptr<TASK_TYPE> task_ptr;
  typedef std::priority_queue<task_ptr, std::vector<task_ptr>, typename STRATEGY_TYPE::Less> owner_queue_type;
  typedef std::map<std::string, owner_queue_type> queue_type;
  typedef std::function<bool()> stop_callback_type;

  static constexpr int SLEEP_INTERVAL = 3;  // seconds between unsignalled passes, at most
  static constexpr int THREAD_NUM = 1;      // scheduler threads

  Task_Strategy_Scheduler() : avail_cond_(mutex_)
  {
    worker_.register_callback([this](task_ptr& task) { complete_callback(task); });
    worker_.register_release_callback([this](task_ptr& task) { release_callback(task); });
  }

  // Waits for the scheduler thread if it still runs, so that no thread of
  // this scheduler outlives it.
  ~Task_Strategy_Scheduler() override { this->wait(); }

  Task_Strategy_Scheduler(const Task_Strategy_Scheduler&) = delete;
  Task_Strategy_Scheduler& operator=(const Task_Strategy_Scheduler&) = delete;

  WORKER_TYPE& worker() { return worker_; }
  STRATEGY_TYPE& strategy() { return strategy_; }

  // Called once per pass on the scheduler thread with mutex_ held: it must
  // not call into the scheduler. Its first true answer is latched.
  void register_stop_callback(stop_callback_type cb) { stop_callback_ = std::move(cb); }

  // Starts the scheduler thread; ACE's result, negative on failure.
  // Not named activate: that would hide ACE_Task_Base::activate.
  int start_thread()
  {
    std::size_t stack[THREAD_NUM] = {TASK_THREAD_STACK_BYTES};
    return ACE_Task<ACE_MT_SYNCH>::activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, THREAD_NUM, 0,
                                            ACE_DEFAULT_THREAD_PRIORITY, -1, nullptr, nullptr, nullptr, stack);
  }

  // The end of one unsignalled wait: the current second plus SLEEP_INTERVAL,
  // so that the wait lasts 2 to 3 s. The second is read from the clock the
  // condition waits on: time() reads a coarser one that still shows the
  // previous second for a few milliseconds after a wait has ended on a whole
  // second, which cut the next wait to 2 s.
  static ACE_Time_Value pass_deadline() { return ACE_Time_Value(ACE_OS::gettimeofday().sec() + SLEEP_INTERVAL); }

  bool enqueue_task(task_ptr& task)
  {
    ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, mutex_, false);
    if (!enqueue_task_i(task, false))
      return false;
    ++enqueued_count_;
    return true;
  }

  // Called by the pool on the worker thread that ran the task.
  void complete_callback(task_ptr& task)
  {
    ACE_GUARD(ACE_Thread_Mutex, guard, mutex_);
    strategy_.notify_finished(task);
    switch (task->error()) {
    case Task_Base::CODE_SUCCESS:
      ++succeeded_count_;
      ACE_DEBUG((LM_DEBUG, ACE_TEXT("Task succeeded, id: %d, name: %s, count: %d.\n"), task->id(),
                 task->name().c_str(), static_cast<int>(task->enqueued_count())));
      break;
    case Task_Base::CODE_FAILED:
      ++failed_count_;
      ACE_DEBUG((LM_DEBUG, ACE_TEXT("Task failed, id: %d, name: %s, count: %d.\n"), task->id(),
                 task->name().c_str(), static_cast<int>(task->enqueued_count())));
      break;
    case Task_Base::CODE_FAILED_RETRY:
      ACE_DEBUG((LM_DEBUG, ACE_TEXT("Task failed, id: %d, name: %s, count: %d, enqueuing again.\n"), task->id(),
                 task->name().c_str(), static_cast<int>(task->enqueued_count())));
      if (!enqueue_task_i(task, false))
        ++failed_count_;
      break;
    default:
      break;
    }
    ++unserved_completions_;
    avail_cond_.signal();
  }

  bool is_stopped() const { return stopped_; }
  std::uint32_t enqueued_count() const { return enqueued_count_; }
  std::uint32_t succeeded_count() const { return succeeded_count_; }
  std::uint32_t failed_count() const { return failed_count_; }
  // Passes that no completion brought: the first one and those after a
  // whole unsignalled wait.
  std::uint32_t timed_pass_count() const { return timed_pass_count_; }

  int svc() override
  {
    svc_i();

    // Without mutex_: stopping waits for worker threads that still need it
    // to report their last tasks.
    if (worker_.stop() != 0)
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to stop thread pool worker, errno=%d.\n"), ACE_OS::last_error()));

    ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, mutex_, 0);
    while (strategy_.task_dequeued_count() > 0) {
      ACE_Time_Value deadline = pass_deadline();
      avail_cond_.wait(&deadline);
    }
    std::uint32_t const enqueued = enqueued_count_;
    std::uint32_t const succeeded = succeeded_count_;
    std::uint32_t const failed = failed_count_;
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Enqueued: %u, succeeded: %u, failed: %u, pending: %u.\n"), enqueued, succeeded,
               failed, static_cast<std::uint32_t>(enqueued - succeeded - failed)));
    stopped_ = true;
    return 0;
  }

private:
  // ACE's own activate would start threads with other flags and counts.
  using ACE_Task<ACE_MT_SYNCH>::activate;
  bool enqueue_task_i(task_ptr& task, bool requeue)
  {
    if (stopped_)
      return false;
    task->id(static_cast<int>(++id_));
    if (requeue) {
      queue_[task->owner()].push(task);
      return true;
    }
    task->error(Task_Base::CODE_SUCCESS);
    if (!strategy_.enqueue_able(task)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to enqueue task, id: %d, name: %s, count: %d.\n"), task->id(),
                 task->name().c_str(), static_cast<int>(task->enqueued_count())));
      return false;
    }
    strategy_.notify_enqueued(task);
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Enqueueing task, id: %d, name: %s, owner: %s, count: %d.\n"), task->id(),
               task->name().c_str(), task->owner().c_str(), static_cast<int>(task->enqueued_count())));
    queue_[task->owner()].push(task);
    return true;
  }

  bool stopped()
  {
    if (stopped_)
      return true;
    if (!stop_callback_)
      return false;
    bool const answer = stop_callback_();
    stopped_ = answer;
    return answer;
  }

  int svc_i()
  {
    ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, mutex_, 0);
    ++timed_pass_count_;
    for (;;) {
      if (stopped())
        break;
      if (strategy_.task_enqueued_count() <= 0 && strategy_.task_dequeued_count() <= 0) {
        // Latched under the lock that accepts tasks: one accepted after
        // this decision would wait for a loop that no longer runs.
        stopped_ = true;
        break;
      }
      if (strategy_.task_enqueued_count() > 0)
        dispatch_pass();
      if (!await_next_pass())
        ++timed_pass_count_;
    }
    return 0;
  }

  // With mutex_ held: returns when the next pass is due. True when a
  // completion brought it (at once while one reported earlier is still
  // owed its pass); false when the deadline passed without one, or the wait
  // failed. A wake-up without either keeps waiting, so no pass comes early.
  bool await_next_pass()
  {
    ACE_Time_Value const deadline = pass_deadline();
    while (unserved_completions_ == 0)
      if (avail_cond_.wait(&deadline) == -1)
        break;
    if (unserved_completions_ == 0)
      return false;
    --unserved_completions_;
    return true;
  }

  // One attempt per owner with waiting tasks, owners in ascending order.
  void dispatch_pass()
  {
    for (auto& entry : queue_) {
      owner_queue_type& waiting = entry.second;
      if (waiting.empty())
        continue;
      task_ptr task = waiting.top();
      if (!strategy_.dequeue_able(task))
        continue;
      waiting.pop();
      if (!strategy_.call_able(task)) {
        strategy_.notify_break(task);
        enqueue_task_i(task, true);
        continue;
      }
      strategy_.notify_dequeued(task);
      if (!worker_.enqueue(task)) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to enqueue task to worker, id: %d, name: %s, count: %d.\n"),
                   task->id(), task->name().c_str(), static_cast<int>(task->enqueued_count())));
        task->error(Task_Base::CODE_FAILED);
        strategy_.notify_finished(task);
      }
    }
  }

  // A task the pool released without running it: it leaves the in-flight
  // count (so the drain in svc ends) and stays in the pending figure.
  void release_callback(task_ptr& task)
  {
    ACE_GUARD(ACE_Thread_Mutex, guard, mutex_);
    strategy_.notify_finished(task);
    avail_cond_.signal();
  }

  std::uint32_t id_ = 0;
  std::atomic<bool> stopped_{false};
  std::atomic<std::uint32_t> enqueued_count_{0};
  std::atomic<std::uint32_t> succeeded_count_{0};
  std::atomic<std::uint32_t> failed_count_{0};
  std::atomic<std::uint32_t> timed_pass_count_{0};
  std::uint32_t unserved_completions_ = 0;  // under mutex_
  stop_callback_type stop_callback_;
  ACE_Thread_Mutex mutex_;
  ACE_Condition_Thread_Mutex avail_cond_;
  queue_type queue_;
  WORKER_TYPE worker_;
  STRATEGY_TYPE strategy_;
};

#endif
