#ifndef MODELS_TASK_DETAILS_RETRY_LIMIT_QUEUE_STRATEGY_H
#define MODELS_TASK_DETAILS_RETRY_LIMIT_QUEUE_STRATEGY_H

// Retry policy: a task is admitted at most retry_limit + 1 times, and a task
// that has finished before runs again only once retry_interval seconds have
// passed since it finished. Keeps no state of its own; all it needs is on the
// task record.

#include <ace/OS_NS_time.h>

#include <cstdint>

#include "models/task/details/queue_strategy.h"

template <typename TASK_TYPE>
class Retry_Limit_Queue_Strategy : public virtual Queue_Strategy<TASK_TYPE> {
public:
  typedef typename Queue_Strategy<TASK_TYPE>::task_ptr task_ptr;

  static constexpr std::uint32_t DEFAULT_TASK_RETRY_LIMIT = 3;

  void reset(std::uint32_t retry_limit, std::uint32_t retry_interval)
  {
    retry_limit_ = retry_limit;
    retry_interval_ = retry_interval;
  }

  std::uint32_t retry_limit() const { return retry_limit_; }
  std::uint32_t retry_interval() const { return retry_interval_; }

protected:
  // The count is read before admission raises it: counts 0..limit pass.
  bool enqueue_able_i(const task_ptr& task) override { return task->enqueued_count() <= retry_limit_; }

  bool dequeue_able_i(const task_ptr&) override { return true; }

  bool call_able_i(const task_ptr& task) override
  {
    if (task->last_finished_time() == 0)
      return true;
    std::int64_t const since = static_cast<std::int64_t>(ACE_OS::time(nullptr)) -
                               static_cast<std::int64_t>(task->last_finished_time());
    return since >= static_cast<std::int64_t>(retry_interval_);
  }

  void notify_enqueued_i(const task_ptr&) override {}
  void notify_dequeued_i(const task_ptr&) override {}
  void notify_finished_i(const task_ptr&) override {}

private:
  std::uint32_t retry_limit_ = DEFAULT_TASK_RETRY_LIMIT;
  std::uint32_t retry_interval_ = 0;  // seconds
};

#endif
