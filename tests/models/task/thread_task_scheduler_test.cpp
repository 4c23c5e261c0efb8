#include <gtest/gtest.h>

#include <ace/OS_NS_sys_time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "models/task/thread_task_scheduler.h"
#include "tests/models/task/task_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using task_test::eventually;
using task_test::Gate;
typedef Thread_Task_Scheduler<std::string> Scheduler;
typedef Scheduler::Params_Ptr Params_Ptr;

Params_Ptr item(const std::string& name) { return std::make_shared<std::string>(name); }

Task_Base::Error succeed(const Params_Ptr&) { return Task_Base::CODE_SUCCESS; }

// Which items started, in order, with the number of scheduler passes begun
// at that moment (the stop predicate is asked once at the start of each pass).
class Start_Log {
public:
  void record(const std::string& name, int pass)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    starts_.emplace_back(name, pass);
  }
  std::vector<std::pair<std::string, int>> starts() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
  }
  std::size_t size() const { return starts().size(); }

private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, int>> starts_;
};

// Counts the scheduler's passes through its stop predicate and holds every
// task at a gate, recording when it started.
struct Held_Run {
  explicit Held_Run(Scheduler& scheduler)
  {
    scheduler.register_stop_callback([this] {
      ++passes;
      return false;
    });
  }
  Scheduler::Worker work()
  {
    return [this](const Params_Ptr& p) {
      started.record(*p, passes.load());
      gate.pass();
      return Task_Base::CODE_SUCCESS;
    };
  }

  std::atomic<int> passes{0};
  Gate gate;
  Start_Log started;
};

std::string summary(unsigned enqueued, unsigned succeeded, unsigned failed, unsigned pending)
{
  return "Enqueued: " + std::to_string(enqueued) + ", succeeded: " + std::to_string(succeeded) +
         ", failed: " + std::to_string(failed) + ", pending: " + std::to_string(pending) + ".\n";
}

}  // namespace

TEST(ThreadTaskScheduler, ActivateRefusesBadArgumentsUntilOneCallSucceeds)
{
  test_support::Log_Capture log;
  Scheduler scheduler(1024);
  EXPECT_FALSE(scheduler.activate(0, succeed));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", n_worker_threads(0) < 1:\n")) << log.text();
  EXPECT_FALSE(scheduler.activate(1, Scheduler::Worker()));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", fn is false:\n")) << log.text();

  EXPECT_TRUE(scheduler.activate(1, succeed));
  EXPECT_FALSE(scheduler.activate(1, succeed));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", worker_ is true:\n")) << log.text();

  // Nothing was queued: the run ends at once.
  EXPECT_TRUE(scheduler.wait());
  EXPECT_TRUE(log.contains(LM_DEBUG, summary(0, 0, 0, 0))) << log.text();
}

TEST(ThreadTaskScheduler, NullParamsAreRefused)
{
  test_support::Log_Capture log;
  Scheduler scheduler(1024);
  EXPECT_FALSE(scheduler.enqueue_task(nullptr, "job", 0, "none", nullptr));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", params is NULL:\n")) << log.text();
  EXPECT_EQ(scheduler.scheduler().enqueued_count(), 0u);
}

TEST(ThreadTaskScheduler, RetriesStopAtTheRetryLimit)
{
  struct Case {
    std::vector<std::uint32_t> limits;
    int runs;
  };
  const Case cases[] = {
    {{3}, 4},
    {{0}, 1},
    {{3, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first retry limit " + std::to_string(c.limits[0]) + ", policies " + std::to_string(c.limits.size()));
    test_support::Log_Capture log;
    Scheduler scheduler(1024);
    for (std::uint32_t limit : c.limits)
      ASSERT_TRUE(scheduler.enable_retry(limit, 0));
    ASSERT_TRUE(scheduler.enqueue_task(item("x"), "job", 0, "retry", nullptr));
    std::atomic<int> runs{0};
    ASSERT_TRUE(scheduler.activate(1, [&runs](const Params_Ptr&) {
      ++runs;
      return Task_Base::CODE_FAILED_RETRY;
    }));
    ASSERT_TRUE(scheduler.wait());

    EXPECT_EQ(runs.load(), c.runs);
    // Run k has id k and count k: every admission takes a fresh id.
    EXPECT_EQ(log.count("Enqueueing task, "), static_cast<std::size_t>(c.runs));
    EXPECT_EQ(log.count(", enqueuing again.\n"), static_cast<std::size_t>(c.runs));
    for (int k = 1; k <= c.runs; ++k) {
      std::string const n = std::to_string(k);
      EXPECT_TRUE(log.contains(LM_DEBUG, "Enqueueing task, id: " + n + ", name: retry, owner: job, count: " + n + ".\n"));
      EXPECT_TRUE(log.contains(LM_DEBUG, "Task failed, id: " + n + ", name: retry, count: " + n + ", enqueuing again.\n"));
    }
    std::string const refused = "Failed to enqueue task, id: " + std::to_string(c.runs + 1) +
                                ", name: retry, count: " + std::to_string(c.runs) + ".\n";
    EXPECT_TRUE(log.contains(LM_ERROR, refused)) << log.text();
    EXPECT_TRUE(log.contains(LM_DEBUG, summary(1, 0, 1, 0))) << log.text();
  }
}

TEST(ThreadTaskScheduler, RetryIntervalHoldsTaskBackUntilItPassed)
{
  test_support::Log_Capture log;
  Scheduler scheduler(1024);
  ASSERT_TRUE(scheduler.enable_retry(3, 2));
  ASSERT_TRUE(scheduler.enqueue_task(item("x"), "job", 0, "slow", nullptr));
  std::atomic<int> runs{0};
  std::chrono::steady_clock::time_point first_end, second_start;
  ASSERT_TRUE(scheduler.activate(2, [&](const Params_Ptr&) {
    if (++runs == 1) {
      first_end = std::chrono::steady_clock::now();
      return Task_Base::CODE_FAILED_RETRY;
    }
    second_start = std::chrono::steady_clock::now();
    return Task_Base::CODE_SUCCESS;
  }));
  ASSERT_TRUE(scheduler.wait());

  ASSERT_EQ(runs.load(), 2);
  // The interval counts whole wall-clock seconds, so 2 s means more than 1 s.
  EXPECT_GE(second_start - first_end, std::chrono::seconds(1));
  // Re-admitted as id 2, it was put back (with a new id) at least once before it ran.
  EXPECT_TRUE(log.contains("Enqueueing task, id: 2, name: slow, owner: job, count: 2.\n")) << log.text();
  EXPECT_FALSE(log.contains("Processing task, id: 2,")) << log.text();
  EXPECT_EQ(log.count("Processing task, "), 2u);
  EXPECT_TRUE(log.contains(LM_DEBUG, summary(1, 1, 0, 0))) << log.text();
}

// A timed pass comes just after a whole second; the wait that follows it
// must end three whole seconds later, not two (the next pass would then come
// only 2 s after this one).
TEST(ThreadTaskScheduler, WaitAfterAPassJustPastAWholeSecondEndsThreeSecondsOn)
{
  for (int crossing = 0; crossing < 2; ++crossing) {
    ACE_Time_Value const now = ACE_OS::gettimeofday();
    long const next_second = static_cast<long>(now.sec()) + 1;
    long const early_us = 1000000L - static_cast<long>(now.usec()) - 3000;
    if (early_us > 0)
      std::this_thread::sleep_for(std::chrono::microseconds(early_us));
    for (int spin = 0; spin < 100000000 && ACE_OS::gettimeofday().sec() < next_second; ++spin) {
    }
    long const entered = static_cast<long>(ACE_OS::gettimeofday().sec());
    EXPECT_GE(static_cast<long>(Scheduler::Scheduler::pass_deadline().sec()), entered + 3) << "crossing " << crossing;
  }
}

TEST(ThreadTaskScheduler, TwoOwnersGetTheirOldestTasksStartedInTheFirstPass)
{
  Scheduler scheduler(1024);
  Held_Run run(scheduler);
  for (const char* name : {"b1", "a1", "a2", "b2"})
    ASSERT_TRUE(scheduler.enqueue_task(item(name), std::string(1, name[0]).c_str(), 0, name, nullptr));
  ASSERT_TRUE(scheduler.activate(2, run.work()));

  bool const both = eventually([&] { return run.started.size() == 2; });
  auto first_two = run.started.starts();
  run.gate.open();
  ASSERT_TRUE(scheduler.wait());

  ASSERT_TRUE(both);
  typedef std::set<std::pair<std::string, int>> Start_Set;
  Start_Set const expected{{"a1", 1}, {"b1", 1}};
  EXPECT_EQ(Start_Set(first_two.begin(), first_two.end()), expected);
  EXPECT_EQ(run.started.size(), 4u);
}

TEST(ThreadTaskScheduler, OneOwnerGetsOneTaskStartedPerPass)
{
  Scheduler scheduler(1024);
  Held_Run run(scheduler);
  ASSERT_TRUE(scheduler.enqueue_task(item("t1"), "job", 0, "t1", nullptr));
  ASSERT_TRUE(scheduler.enqueue_task(item("t2"), "job", 0, "t2", nullptr));
  ASSERT_TRUE(scheduler.activate(2, run.work()));

  // The second start needs a second pass, which with t1 still running comes
  // only after the scheduler's unsignalled wait.
  bool const both = eventually([&] { return run.started.size() == 2; });
  auto const starts = run.started.starts();
  run.gate.open();
  ASSERT_TRUE(scheduler.wait());

  ASSERT_TRUE(both);
  EXPECT_EQ(starts, (std::vector<std::pair<std::string, int>>{{"t1", 1}, {"t2", 2}}));
}

TEST(ThreadTaskScheduler, EachOfManyCompletionsAtOnceBringsAStart)
{
  // Eight blockers of eight owners start in the first pass and fill the
  // pool; owner "z" waits with eight tasks. Opening the gate ends the
  // blockers together, and each of those completions is owed a pass of its
  // own: all eight "z" tasks must start without a timed pass, however the
  // completions bunch up before the scheduler thread wakes.
  for (int round = 0; round < 3; ++round) {
    Scheduler scheduler(1024);
    Gate blockers, rest;
    Start_Log z_started;
    for (int i = 0; i < 8; ++i) {
      std::string const owner = "b" + std::to_string(i);
      ASSERT_TRUE(scheduler.enqueue_task(item(owner), owner.c_str(), 0, owner.c_str(), nullptr));
      std::string const z = "z" + std::to_string(i);
      ASSERT_TRUE(scheduler.enqueue_task(item(z), "z", 0, z.c_str(), nullptr));
    }
    std::atomic<int> blocking{0};
    ASSERT_TRUE(scheduler.activate(8, [&](const Params_Ptr& p) {
      if ((*p)[0] == 'b') {
        ++blocking;
        blockers.pass();
      } else {
        z_started.record(*p, 0);
        rest.pass();
      }
      return Task_Base::CODE_SUCCESS;
    }));

    bool const filled = eventually([&] { return blocking.load() == 8; });
    std::uint32_t const timed_before = scheduler.scheduler().timed_pass_count();
    blockers.open();
    bool const all_z = eventually([&] { return z_started.size() == 8; });
    std::uint32_t const timed_after = scheduler.scheduler().timed_pass_count();
    rest.open();
    ASSERT_TRUE(scheduler.wait());

    ASSERT_TRUE(filled);
    ASSERT_TRUE(all_z);
    EXPECT_EQ(timed_after, timed_before) << "round " << round;
  }
}

TEST(ThreadTaskScheduler, EmptyOwnerComesFirstInEveryPass)
{
  Scheduler scheduler(1024);
  ASSERT_TRUE(scheduler.enqueue_task(item("b1"), "b", 0, "b1", nullptr));
  ASSERT_TRUE(scheduler.enqueue_task(item("x1"), nullptr, 0, "x1", nullptr));
  ASSERT_TRUE(scheduler.enqueue_task(item("x2"), "", 0, "x2", nullptr));
  Start_Log started;
  ASSERT_TRUE(scheduler.activate(1, [&](const Params_Ptr& p) {
    started.record(*p, 0);
    return Task_Base::CODE_SUCCESS;
  }));
  ASSERT_TRUE(scheduler.wait());
  EXPECT_EQ(started.starts(), (std::vector<std::pair<std::string, int>>{{"x1", 0}, {"x2", 0}, {"b1", 0}}));
}

TEST(ThreadTaskScheduler, StopPredicateLeavesWaitingTasksAndFinishesRunningOnes)
{
  test_support::Log_Capture log;
  Scheduler scheduler(1024);
  std::atomic<bool> stop_requested{false}, stop_seen{false};
  scheduler.register_stop_callback([&] {
    if (!stop_requested)
      return false;
    stop_seen = true;
    return true;
  });
  ASSERT_TRUE(scheduler.enable_retry(3, 0));
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(scheduler.enqueue_task(item("a"), "a", 0, "a", nullptr));
    ASSERT_TRUE(scheduler.enqueue_task(item("b"), "b", 0, "b", nullptr));
  }
  Gate gate;
  std::atomic<int> started{0};
  ASSERT_TRUE(scheduler.activate(2, [&](const Params_Ptr&) {
    ++started;
    gate.pass();
    return Task_Base::CODE_FAILED_RETRY;
  }));

  bool const two_running = eventually([&] { return started.load() == 2; });
  stop_requested = true;
  // The predicate is asked at the next pass: within one unsignalled wait.
  bool const seen = eventually([&] { return stop_seen.load(); });
  gate.open();
  ASSERT_TRUE(scheduler.wait());

  ASSERT_TRUE(two_running);
  ASSERT_TRUE(seen);
  EXPECT_EQ(started.load(), 2);
  EXPECT_EQ(log.count(", enqueuing again.\n"), 2u);
  EXPECT_FALSE(log.contains("Failed to enqueue task")) << "a refusal after the stop is silent";
  EXPECT_TRUE(log.contains(LM_DEBUG, summary(12, 0, 2, 10))) << log.text();
  EXPECT_FALSE(scheduler.enqueue_task(item("late"), "a", 0, "late", nullptr));
  EXPECT_FALSE(log.contains("Failed to enqueue task"));
}

TEST(ThreadTaskScheduler, EnqueueLimitRefusesTheTaskPastIt)
{
  test_support::Log_Capture log;
  Scheduler scheduler(1024);
  for (int i = 1; i <= 1024; ++i)
    ASSERT_TRUE(scheduler.enqueue_task(item("t"), "job", 0, "t", nullptr)) << i;
  EXPECT_FALSE(scheduler.enqueue_task(item("t"), "job", 0, "t", nullptr));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to enqueue task, id: 1025, name: t, count: 0.\n")) << log.text();
  EXPECT_EQ(scheduler.scheduler().enqueued_count(), 1024u);

  std::atomic<int> runs{0};
  ASSERT_TRUE(scheduler.activate(4, [&runs](const Params_Ptr&) {
    ++runs;
    return Task_Base::CODE_SUCCESS;
  }));
  ASSERT_TRUE(scheduler.wait());
  EXPECT_EQ(runs.load(), 1024);
  EXPECT_TRUE(log.contains(LM_DEBUG, summary(1024, 1024, 0, 0)));

  // The run has ended: later tasks are refused without a line.
  EXPECT_FALSE(scheduler.enqueue_task(item("t"), "job", 0, "t", nullptr));
  EXPECT_EQ(log.count("Failed to enqueue task"), 1u);
}

TEST(ThreadTaskScheduler, WorkMayEnqueueMoreWork)
{
  test_support::Log_Capture log;
  Scheduler scheduler(1024);
  ASSERT_TRUE(scheduler.enqueue_task(item("parent"), "job", 0, "parent", nullptr));
  Start_Log started;
  ASSERT_TRUE(scheduler.activate(2, [&](const Params_Ptr& p) {
    started.record(*p, 0);
    if (*p == "parent") {
      EXPECT_TRUE(scheduler.enqueue_task(item("child"), "job", 0, "child", nullptr));
    }
    return Task_Base::CODE_SUCCESS;
  }));
  ASSERT_TRUE(scheduler.wait());
  EXPECT_EQ(started.size(), 2u);
  EXPECT_TRUE(log.contains(LM_DEBUG, summary(2, 2, 0, 0))) << log.text();
}

// Tasks offered while the run comes to its end are either refused or run:
// none is accepted and then left waiting for a loop that has ended. The
// offers come a little slower than one task runs, so the queue keeps
// emptying and the run's end falls between two offers, at a different
// point in each round.
TEST(ThreadTaskScheduler, ATaskOfferedAsTheRunEndsIsRefusedOrRun)
{
  int rounds_with_a_lost_task = 0;
  for (int round = 0; round < 200; ++round) {
    Scheduler scheduler(1024);
    std::atomic<int> runs{0};
    ASSERT_TRUE(scheduler.enqueue_task(item("first"), "job", 0, "first", nullptr));
    ASSERT_TRUE(scheduler.activate(1, [&runs](const Params_Ptr&) {
      ++runs;
      return Task_Base::CODE_SUCCESS;
    }));
    int accepted = 1;
    for (int offer = 0; offer < 2000; ++offer) {
      std::this_thread::sleep_for(std::chrono::microseconds(20 + round % 7 * 10));
      if (!scheduler.enqueue_task(item("late"), "job", 0, "late", nullptr))
        break;
      ++accepted;
    }
    ASSERT_TRUE(scheduler.wait());
    if (runs.load() != accepted)
      ++rounds_with_a_lost_task;
  }
  EXPECT_EQ(rounds_with_a_lost_task, 0);
}
