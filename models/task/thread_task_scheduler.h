#ifndef MODELS_TASK_THREAD_TASK_SCHEDULER_H
#define MODELS_TASK_THREAD_TASK_SCHEDULER_H

// Thread_Task_Scheduler<PARAMS_TYPE>: runs one work function over a batch of
// parameter objects on a pool of worker threads, with per-owner queues, an
// admission limit, optional retry policies and a stop predicate.
//
// Use, from one owning thread:
//
//   Thread_Task_Scheduler<Item> scheduler(1024);            // at most 1024 waiting
//   scheduler.register_stop_callback([&] { return canceled(); });
//   scheduler.enable_retry(SCHEDULER_DEFAULT_TASK_RETRY_TIMES, 0);
//   for (auto& item : items)
//     scheduler.enqueue_task(item, owner, 0, name, nullptr);
//   scheduler.activate(std::max(1, parallel),
//                      [&](const std::shared_ptr<Item>& item) { return run(*item); });
//   scheduler.wait();
//
// - register_stop_callback and enable_retry go before activate (they take no
//   lock); enqueue_task may be called from any thread, also from inside the
//   work function; activate once; wait before destruction.
// - The work function runs on a worker thread with no scheduler lock held
//   and returns Task_Base::CODE_SUCCESS, CODE_FAILED, or CODE_FAILED_RETRY to
//   be queued again (within the retry policies).
// - The stop predicate runs on the scheduler thread with the scheduler lock
//   held, once per pass (after each completion, else at most every 3 s): it
//   must not call into the scheduler. Once it answers true no further task
//   starts; tasks already running finish, waiting tasks never run.
// - At most n_worker_threads tasks run at once. Each owner gets at most one
//   task started per pass (owners in ascending order, oldest task first), so
//   tasks of a single owner start one per pass.
// - The run ends when the stop predicate holds or when nothing waits and
//   nothing runs; the scheduler thread then joins the workers and logs
//   "Enqueued: %u, succeeded: %u, failed: %u, pending: %u.\n". From the
//   moment the run ends (before that line) enqueue_task is refused.

#include <ace/Log_Msg.h>
#include <ace/OS_NS_errno.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "lumo/check.h"
#include "models/task/details/queue_strategy_impl.h"
#include "models/task/details/retry_limit_queue_strategy.h"
#include "models/task/details/task_strategy_scheduler.h"
#include "models/task/details/thread_task_worker.h"
#include "models/task/task_base.h"

template <typename PARAMS_TYPE>
class Thread_Task_Scheduler {
public:
  typedef std::shared_ptr<PARAMS_TYPE> Params_Ptr;
  typedef std::function<Task_Base::Error(const Params_Ptr&)> Worker;

  // One parameter object wrapped as a task; call() runs the facade's work function on it.
  class Thread_Task_Impl : public Thread_Task<Thread_Task_Impl> {
  public:
    Thread_Task_Impl(Thread_Task_Scheduler& self, Params_Ptr params) : self_(self), params_(std::move(params)) {}

    Task_Base::Error call() override { return self_.worker_(params_); }
    const Params_Ptr& params() const { return params_; }

  private:
    Thread_Task_Scheduler& self_;
    Params_Ptr params_;
  };

  typedef Task_Strategy_Scheduler<Thread_Task_Impl, Thread_Task_Worker<Thread_Task_Impl>,
                                  Queue_Strategy_Impl<Thread_Task_Impl>>
    Scheduler;
  typedef std::shared_ptr<Thread_Task_Impl> Task_var;

  // `limit`: at most that many tasks may wait (accepted, not yet started).
  explicit Thread_Task_Scheduler(int limit) { scheduler_.strategy().reset_enqueue_limit(limit); }

  Thread_Task_Scheduler(const Thread_Task_Scheduler&) = delete;
  Thread_Task_Scheduler& operator=(const Thread_Task_Scheduler&) = delete;

  // Always true.
  bool register_stop_callback(std::function<bool()> stop)
  {
    scheduler_.register_stop_callback(std::move(stop));
    return true;
  }

  // Adds one retry policy: a task asking to run again is accepted while it
  // has been accepted at most retry_limit times, and starts again only
  // retry_interval seconds after its last run ended. Each call adds a policy;
  // all must agree.
  bool enable_retry(std::uint32_t retry_limit, std::uint32_t retry_interval)
  {
    auto strategy = std::make_unique<Retry_Limit_Queue_Strategy<Thread_Task_Impl>>();
    strategy->reset(retry_limit, retry_interval);
    return scheduler_.strategy().add_strategy(std::move(strategy));
  }

  // Queues params under owner (the empty owner when null or ""); name and
  // uuid are kept when non-empty. False when params is null, when the run
  // has ended, or when `limit` tasks are already waiting.
  bool enqueue_task(Params_Ptr params, const char* owner, int weight, const char* name, const char* uuid)
  {
    LUMO_CHECK_NOT_NULL(params, false);
    Task_var task = std::make_shared<Thread_Task_Impl>(*this, std::move(params));
    task->weight(weight);
    if (owner != nullptr && *owner != '\0')
      task->owner(owner);
    if (name != nullptr && *name != '\0')
      task->name(name);
    if (uuid != nullptr && *uuid != '\0')
      task->uuid(uuid);
    return scheduler_.enqueue_task(task);
  }

  // Starts n_worker_threads workers and the scheduler thread; once only.
  bool activate(int n_worker_threads, Worker fn)
  {
    LUMO_CHECK_NOT_LESS(n_worker_threads, 1, false);
    LUMO_CHECK_FALSE(worker_, false);
    LUMO_CHECK_TRUE(fn, false);
    worker_ = std::move(fn);
    scheduler_.strategy().reset_dequeue_limit(n_worker_threads);
    // The pool never holds more than the dispatch limit.
    if (scheduler_.worker().start_threads(n_worker_threads, static_cast<unsigned>(n_worker_threads)) < 0) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to activate thread pool worker, errno=%d.\n"), ACE_OS::last_error()));
      return false;
    }
    if (scheduler_.start_thread() < 0) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to activate thread pool scheduler, errno=%d.\n"), ACE_OS::last_error()));
      return false;
    }
    return true;
  }

  // Blocks until the scheduler thread has ended (at once when none was started).
  bool wait() { return scheduler_.wait() == 0; }

  // For callers that report figures; the counts are read without a lock.
  const Scheduler& scheduler() const { return scheduler_; }

private:
  Worker worker_;
  Scheduler scheduler_;
};

#endif
