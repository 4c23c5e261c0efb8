#ifndef MODELS_TASK_DETAILS_QUEUE_STRATEGY_IMPL_H
#define MODELS_TASK_DETAILS_QUEUE_STRATEGY_IMPL_H

// The composite policy the scheduler owns: every member policy must agree
// (first refusal wins, members asked in the order they were added), and every
// member hears every notification. Only the composite's own counters and
// limits apply; members are reached through their hooks, never through their
// locked public operations.

#include <memory>
#include <utility>
#include <vector>

#include "lumo/check.h"
#include "models/task/details/queue_strategy.h"

template <typename TASK_TYPE>
class Queue_Strategy_Impl : public Queue_Strategy<TASK_TYPE> {
public:
  typedef Queue_Strategy<TASK_TYPE> base_type;
  typedef typename base_type::task_ptr task_ptr;
  typedef std::unique_ptr<base_type> Queue_Strategy_Ptr;

  // Orders a priority queue so that the lowest id is on top: each owner's
  // queue gives out its oldest task first, and a task that re-enters (with a
  // new, higher id) goes behind every task already there.
  struct Less {
    bool operator()(const task_ptr& a, const task_ptr& b) const { return b->id() < a->id(); }
  };

  // Members are added before the scheduler's threads start; the vector is not locked.
  bool add_strategy(Queue_Strategy_Ptr strategy)
  {
    LUMO_CHECK_NOT_NULL(strategy, false);
    strategies_.push_back(std::move(strategy));
    return true;
  }

protected:
  bool enqueue_able_i(const task_ptr& task) override { return all_agree(&base_type::enqueue_able_i, task); }
  bool dequeue_able_i(const task_ptr& task) override { return all_agree(&base_type::dequeue_able_i, task); }
  bool call_able_i(const task_ptr& task) override { return all_agree(&base_type::call_able_i, task); }
  void notify_break_i(const task_ptr& task) override { tell_all(&base_type::notify_break_i, task); }
  void notify_enqueued_i(const task_ptr& task) override { tell_all(&base_type::notify_enqueued_i, task); }
  void notify_dequeued_i(const task_ptr& task) override { tell_all(&base_type::notify_dequeued_i, task); }
  void notify_finished_i(const task_ptr& task) override { tell_all(&base_type::notify_finished_i, task); }

private:
  typedef bool (base_type::*Test_Hook)(const task_ptr&);
  typedef void (base_type::*Notify_Hook)(const task_ptr&);

  // True when every member agrees; the first refusal ends the test.
  bool all_agree(Test_Hook hook, const task_ptr& task)
  {
    for (auto& s : strategies_)
      if (!((*s).*hook)(task))
        return false;
    return true;
  }

  void tell_all(Notify_Hook hook, const task_ptr& task)
  {
    for (auto& s : strategies_)
      ((*s).*hook)(task);
  }

  std::vector<Queue_Strategy_Ptr> strategies_;
};

#endif
