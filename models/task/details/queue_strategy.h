#ifndef MODELS_TASK_DETAILS_QUEUE_STRATEGY_H
#define MODELS_TASK_DETAILS_QUEUE_STRATEGY_H

// Admission policy of the task scheduler: the questions it asks before it
// accepts, dispatches and runs a task, and the notifications it gives after
// each step. The public operations keep the waiting and in-flight counts
// under the policy's own lock, then defer to the hooks (the *_i operations)
// that a concrete policy overrides.
//
// Lock order: the scheduler lock is always held when these are called; this
// lock comes second. Hooks take no lock and never call back into the
// scheduler or into a public operation of the same policy.

#include <ace/Guard_T.h>
#include <ace/OS_NS_time.h>
#include <ace/Thread_Mutex.h>

#include <memory>

struct Queue_Strategy_Base {
  static constexpr int DEFAULT_TASK_ENQUEUED_LIMIT = 1024;
  static constexpr int DEFAULT_TASK_DEQUEUED_LIMIT = 1024;
};

template <typename TASK_TYPE>
class Queue_Strategy : public Queue_Strategy_Base {
public:
  typedef std::shared_ptr<TASK_TYPE> task_ptr;

  virtual ~Queue_Strategy() = default;

  // May the task be admitted: fewer than the limit are waiting, and the hooks agree.
  bool enqueue_able(const task_ptr& task)
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    if (!guard.locked() || !(task_enqueued_ < task_enqueued_limit_))
      return false;
    return enqueue_able_i(task);
  }

  // May the task be taken from its queue now: fewer than the limit are in flight.
  bool dequeue_able(const task_ptr& task)
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    if (!guard.locked() || !(task_dequeued_ < task_dequeued_limit_))
      return false;
    return dequeue_able_i(task);
  }

  // May the dequeued task run now.
  bool call_able(const task_ptr& task)
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    if (!guard.locked())
      return false;
    return call_able_i(task);
  }

  // A dequeued task went back to its queue because it may not run yet.
  void notify_break(const task_ptr& task)
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    if (!guard.locked())
      return;
    notify_break_i(task);
  }

  // The task was admitted: it now counts as waiting.
  void notify_enqueued(const task_ptr& task)
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    if (!guard.locked())
      return;
    task->enqueued_count(task->enqueued_count() + 1);
    task->last_enqueue_time(ACE_OS::time(nullptr));
    ++task_enqueued_;
    notify_enqueued_i(task);
  }

  // The task was handed to the workers: it moves from waiting to in flight.
  void notify_dequeued(const task_ptr& task)
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    if (!guard.locked())
      return;
    task->last_dequeue_time(ACE_OS::time(nullptr));
    ++task_dequeued_;
    --task_enqueued_;
    notify_dequeued_i(task);
  }

  // The task left the workers (it ran, or could not be handed to them).
  void notify_finished(const task_ptr& task)
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    if (!guard.locked())
      return;
    task->last_finished_time(ACE_OS::time(nullptr));
    --task_dequeued_;
    notify_finished_i(task);
  }

  int task_enqueued_count()
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    return guard.locked() ? task_enqueued_ : 0;
  }

  int task_dequeued_count()
  {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    return guard.locked() ? task_dequeued_ : 0;
  }

  // Set before any scheduler thread runs.
  void reset_enqueue_limit(int limit) { task_enqueued_limit_ = limit; }
  void reset_dequeue_limit(int limit) { task_dequeued_limit_ = limit; }

protected:
  template <typename T>
  friend class Queue_Strategy_Impl;

  virtual bool enqueue_able_i(const task_ptr& task) = 0;
  virtual bool dequeue_able_i(const task_ptr& task) = 0;
  virtual bool call_able_i(const task_ptr&) { return true; }
  virtual void notify_break_i(const task_ptr&) {}
  virtual void notify_enqueued_i(const task_ptr& task) = 0;
  virtual void notify_dequeued_i(const task_ptr& task) = 0;
  virtual void notify_finished_i(const task_ptr& task) = 0;

private:
  int task_enqueued_ = 0;
  int task_enqueued_limit_ = DEFAULT_TASK_ENQUEUED_LIMIT;
  int task_dequeued_ = 0;
  int task_dequeued_limit_ = DEFAULT_TASK_DEQUEUED_LIMIT;
  ACE_Thread_Mutex mutex_;
};

#endif
