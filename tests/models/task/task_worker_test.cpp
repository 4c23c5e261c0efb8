/*
 * Exercises Thread_Task_Worker, a pool started with a thread count and a queue capacity. Tasks go
 * in through enqueue, and each run's result is stored on the task and handed to the registered
 * callback. The tests cover a stop that runs what is queued and joins, a stop with no threads that
 * releases queued tasks as failed, and a destruction that lets the running task finish while
 * failing the rest. A last test checks that a queue sized above 1024 accepts all its entries
 * without blocking.
 */
#include <gtest/gtest.h>

#include <ace/Guard_T.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "models/task/details/thread_task_worker.h"
#include "tests/models/task/task_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using task_test::eventually;
using task_test::Function_Task;
using task_test::Gate;
typedef std::shared_ptr<Function_Task> task_ptr;
typedef Thread_Task_Worker<Function_Task> Pool;

// Each task gets the given id, the name "t" followed by the id, and the work to run; a null work
// makes Function_Task succeed without doing anything.
task_ptr new_task(int id, std::function<Task_Base::Error()> work)
{
  auto task = std::make_shared<Function_Task>();
  task->id(id);
  task->name("t" + std::to_string(id));
  task->work = std::move(work);
  return task;
}

bool queue_deactivated(Pool& pool)
{
  auto* queue = pool.msg_queue();
  // The deactivated flag is read under the queue's own lock; if the lock cannot be taken, the
  // answer is false.
  ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, queue->lock(), false);
  return queue->deactivated();
}

}  // namespace

TEST(TaskWorker, StopRunsEverythingQueuedThenJoins)
{
  test_support::Log_Capture log;
  Pool pool;
  std::atomic<int> runs{0};
  std::vector<Task_Base::Error> reported;
  std::mutex reported_mutex;
  // The callback runs while the task is still marked running and tied to this pool. Two worker
  // threads may call it at once, hence the mutex around reported.
  pool.register_callback([&](task_ptr& task) {
    EXPECT_EQ(task->worker(), &pool);
    EXPECT_EQ(task->state(), Task_Base::STATE_RUNNING);
    std::lock_guard<std::mutex> lock(reported_mutex);
    reported.push_back(task->error());
  });
  // Two worker threads and a queue capacity of 8.
  ASSERT_EQ(pool.start(2, 8), 0);

  std::vector<task_ptr> tasks;
  for (int id = 1; id <= 3; ++id) {
    // The pool itself never runs a task twice, whatever it answers.
    tasks.push_back(new_task(id, [&runs] { ++runs; return Task_Base::CODE_FAILED_RETRY; }));
    ASSERT_TRUE(pool.enqueue(tasks.back()));
  }
  // stop returns only after all three queued tasks have run and the threads have been joined.
  EXPECT_EQ(pool.stop(), 0);

  EXPECT_EQ(runs.load(), 3);
  EXPECT_EQ(reported, std::vector<Task_Base::Error>(3, Task_Base::CODE_FAILED_RETRY));
  // No threads remain after stop.
  EXPECT_EQ(pool.thr_count(), 0u);
  EXPECT_TRUE(pool.msg_queue()->is_empty());
  EXPECT_TRUE(log.contains(LM_DEBUG, "Processing task, id: 2, name t2, count: 0.\n")) << log.text();
}

// The result lands on the task even with no callback registered.
TEST(TaskWorker, OutcomeIsStoredWithoutCallback)
{
  Pool pool;
  ASSERT_EQ(pool.start(1, 1), 0);
  task_ptr task = new_task(1, [] { return Task_Base::CODE_FAILED_RETRY; });
  ASSERT_TRUE(pool.enqueue(task));
  EXPECT_EQ(pool.stop(), 0);
  EXPECT_EQ(task->error(), Task_Base::CODE_FAILED_RETRY);
}

// The pool is never started, so stop finds no threads to run the queue. The two tasks go to the
// release callback in the order they were queued, never run, and are marked failed.
TEST(TaskWorker, StopWithoutThreadsReleasesWhatIsQueued)
{
  Pool pool;
  std::atomic<int> runs{0}, callbacks{0};
  std::vector<task_ptr> released;
  pool.register_callback([&](task_ptr&) { ++callbacks; });
  pool.register_release_callback([&](task_ptr& task) { released.push_back(task); });
  task_ptr a = new_task(1, [&runs] { ++runs; return Task_Base::CODE_SUCCESS; });
  task_ptr b = new_task(2, [&runs] { ++runs; return Task_Base::CODE_SUCCESS; });
  ASSERT_TRUE(pool.enqueue(a));
  ASSERT_TRUE(pool.enqueue(b));

  EXPECT_EQ(pool.stop(), 0);
  EXPECT_TRUE(pool.msg_queue()->is_empty());
  EXPECT_EQ(runs.load(), 0);
  EXPECT_EQ(callbacks.load(), 0);
  EXPECT_EQ(released, (std::vector<task_ptr>{a, b}));
  EXPECT_EQ(a->error(), Task_Base::CODE_FAILED);
  EXPECT_EQ(b->error(), Task_Base::CODE_FAILED);
}

TEST(TaskWorker, DestructionEndsThreadsAfterTheirCurrentTask)
{
  auto pool = std::make_unique<Pool>();
  Gate gate;
  std::atomic<int> runs{0}, callbacks{0};
  pool->register_callback([&](task_ptr&) { ++callbacks; });
  ASSERT_EQ(pool->start(1, 4), 0);

  task_ptr running = new_task(1, [&] { ++runs; gate.pass(); return Task_Base::CODE_SUCCESS; });
  ASSERT_TRUE(pool->enqueue(running));
  // Waiting until the first task runs takes it off the queue, so the next two stay queued behind
  // it.
  ASSERT_TRUE(eventually([&] { return runs.load() == 1; }));
  task_ptr left_a = new_task(2, [&runs] { ++runs; return Task_Base::CODE_SUCCESS; });
  task_ptr left_b = new_task(3, [&runs] { ++runs; return Task_Base::CODE_SUCCESS; });
  ASSERT_TRUE(pool->enqueue(left_a));
  ASSERT_TRUE(pool->enqueue(left_b));

  // The pool is polled through raw while another thread destroys it. The gate keeps the running
  // task held until polling ends, and this test expects the destructor to wait for that task.
  Pool* raw = pool.get();
  std::thread destroyer([&pool] { pool.reset(); });
  // The result is kept and asserted only after the gate opens and the destroyer is joined, so a
  // failed wait cannot leave the thread blocked.
  bool const deactivated = eventually([raw] { return queue_deactivated(*raw); });
  gate.open();
  destroyer.join();

  ASSERT_TRUE(deactivated);
  EXPECT_EQ(runs.load(), 1);
  // The two tasks still queued are failed without running and without the callback.
  EXPECT_EQ(callbacks.load(), 1) << "only the task that was running is reported";
  EXPECT_EQ(running->error(), Task_Base::CODE_SUCCESS);
  EXPECT_EQ(left_a->error(), Task_Base::CODE_FAILED);
  EXPECT_EQ(left_b->error(), Task_Base::CODE_FAILED);
}

TEST(TaskWorker, QueueHoldsItsSizedCapacityWithoutBlocking)
{
  // ACE's default water mark would hold only 1024 entries; past that,
  // enqueue would block.
  const unsigned capacity = 2000;
  Pool pool;
  Gate gate;
  ASSERT_EQ(pool.start(1, capacity), 0);
  // The held task keeps the single thread busy, so every later task stays in the queue.
  task_ptr held = new_task(0, [&gate] { gate.pass(); return Task_Base::CODE_SUCCESS; });
  ASSERT_TRUE(pool.enqueue(held));

  std::atomic<unsigned> queued{0};
  // Feeding from another thread means a blocking enqueue shows up as the wait below timing out.
  // Once the gate opens, the queue drains and the feeder can finish.
  std::thread feeder([&] {
    for (unsigned i = 1; i <= capacity; ++i) {
      task_ptr task = new_task(static_cast<int>(i), nullptr);
      // A refused enqueue ends the feed early, and the count then falls short.
      if (!pool.enqueue(task))
        return;
      ++queued;
    }
  });
  EXPECT_TRUE(eventually([&] { return queued.load() == capacity; }, std::chrono::seconds(10)));
  gate.open();
  feeder.join();
  EXPECT_EQ(pool.stop(), 0);
}
