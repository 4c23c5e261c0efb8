/*
 * Drives Queue_Strategy_Impl, a composite of queue strategies, through the notify calls a queue
 * would make, and checks its waiting and in-flight counters, the retry-limit policy alone and
 * stacked, the retry interval, and the refusal of a null member. admissions runs whole enqueue,
 * dequeue and finish cycles until the composite refuses. callable_after keeps asking until one
 * answer falls within a single wall-clock second.
 */
#include <gtest/gtest.h>

#include <ace/OS_NS_time.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "models/task/details/queue_strategy_impl.h"
#include "models/task/details/retry_limit_queue_strategy.h"
#include "tests/models/task/task_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using task_test::Function_Task;
typedef std::shared_ptr<Function_Task> task_ptr;
typedef Queue_Strategy_Impl<Function_Task> Composite;

task_ptr new_task() { return std::make_shared<Function_Task>(); }

// Returns void because ASSERT_TRUE may only be used in functions that return void.
void add_retry(Composite& composite, std::uint32_t limit, std::uint32_t interval)
{
  auto policy = std::make_unique<Retry_Limit_Queue_Strategy<Function_Task>>();
  policy->reset(limit, interval);
  ASSERT_TRUE(composite.add_strategy(std::move(policy)));
}

// Admits, dispatches and finishes one task for as long as the composite lets it in.
int admissions(Composite& composite, const task_ptr& task)
{
  // The cap of 100 ends the loop even if the composite never refuses.
  int n = 0;
  while (n < 100 && composite.enqueue_able(task)) {
    // A full cycle puts the composite's counters back where they were, so only what the task
    // records about itself decides the next admission.
    composite.notify_enqueued(task);
    composite.notify_dequeued(task);
    composite.notify_finished(task);
    ++n;
  }
  return n;
}

// call_able for a task that finished `ago` seconds before now, asked within
// the same wall-clock second so the answer is not skewed by a tick.
bool callable_after(Composite& composite, std::time_t ago)
{
  for (;;) {
    task_ptr task = new_task();
    std::time_t const now = ACE_OS::time(nullptr);
    task->last_finished_time(now - ago);
    bool const answer = composite.call_able(task);
    // If the second ticked between the two reads, the finished time is off by one, so the question
    // is asked again with a fresh task.
    if (ACE_OS::time(nullptr) == now)
      return answer;
  }
}

}  // namespace

TEST(QueueStrategy, CountersBoundAdmissionAndDispatch)
{
  Composite composite;
  // At most one task may be in flight at a time.
  composite.reset_dequeue_limit(1);
  std::vector<task_ptr> waiting;
  for (int i = 0; i < Queue_Strategy_Base::DEFAULT_TASK_ENQUEUED_LIMIT; ++i) {
    waiting.push_back(new_task());
    ASSERT_TRUE(composite.enqueue_able(waiting.back())) << i;
    composite.notify_enqueued(waiting.back());
  }
  task_ptr extra = new_task();
  // With 1024 tasks waiting, the limit is reached and one more is refused.
  EXPECT_FALSE(composite.enqueue_able(extra));
  EXPECT_EQ(composite.task_enqueued_count(), 1024);
  EXPECT_EQ(waiting[0]->enqueued_count(), 1u);
  EXPECT_NE(waiting[0]->last_enqueue_time(), 0);

  // Dispatch moves one task from waiting to in flight in one step.
  ASSERT_TRUE(composite.dequeue_able(waiting[0]));
  composite.notify_dequeued(waiting[0]);
  EXPECT_EQ(composite.task_enqueued_count(), 1023);
  EXPECT_EQ(composite.task_dequeued_count(), 1);
  EXPECT_NE(waiting[0]->last_dequeue_time(), 0);
  // Dispatch freed a waiting slot, so the extra task is admitted again.
  EXPECT_TRUE(composite.enqueue_able(extra));
  EXPECT_FALSE(composite.dequeue_able(waiting[1])) << "dispatch limit 1 reached";

  // Finishing lowers only the in-flight count.
  composite.notify_finished(waiting[0]);
  EXPECT_EQ(composite.task_enqueued_count(), 1023);
  EXPECT_EQ(composite.task_dequeued_count(), 0);
  EXPECT_NE(waiting[0]->last_finished_time(), 0);
  EXPECT_TRUE(composite.dequeue_able(waiting[1]));
  EXPECT_TRUE(composite.call_able(waiting[1])) << "an empty composite lets every task run";
}

TEST(QueueStrategy, RetryLimitAdmitsLimitPlusOneTimesAndStricterPolicyWins)
{
  struct Case {
    std::vector<std::uint32_t> limits;
    int admitted;
  };
  // The number admitted is the limit plus one, and with two policies the smaller limit decides
  // whichever comes first: {3, 1} and {1, 3} both give 2.
  const Case cases[] = {
    {{0}, 1},
    {{3}, 4},
    {{3, 1}, 2},
    {{1, 3}, 2},
  };
  for (const Case& c : cases) {
    Composite composite;
    for (std::uint32_t limit : c.limits)
      add_retry(composite, limit, 0);
    task_ptr task = new_task();
    EXPECT_EQ(admissions(composite, task), c.admitted) << "first limit " << c.limits[0];
    // The task's own count of admissions matches the loop's count.
    EXPECT_EQ(task->enqueued_count(), static_cast<std::uint32_t>(c.admitted));
  }
}

TEST(QueueStrategy, RetryIntervalHoldsFinishedTasksBack)
{
  Composite composite;
  add_retry(composite, 3, 5);
  EXPECT_TRUE(composite.call_able(new_task())) << "a task that never finished may always run";
  // With a 5-second interval, a task that finished 4 seconds ago is held back and one that
  // finished 5 seconds ago may run.
  EXPECT_FALSE(callable_after(composite, 4));
  EXPECT_TRUE(callable_after(composite, 5));

  Composite no_wait;
  add_retry(no_wait, 3, 0);
  // An interval of 0 lets a task run again in the same second it finished.
  EXPECT_TRUE(callable_after(no_wait, 0));
}

TEST(QueueStrategy, NullMemberIsRefused)
{
  test_support::Log_Capture log;
  Composite composite;
  EXPECT_FALSE(composite.add_strategy(nullptr));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", strategy is NULL:\n")) << log.text();
  // The composite stays empty after the refusal, so it admits anything.
  EXPECT_TRUE(composite.enqueue_able(new_task())) << "nothing was added";
}
