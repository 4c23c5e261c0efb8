#ifndef TESTS_MODELS_TASK_TASK_TEST_SUPPORT_H
#define TESTS_MODELS_TASK_TASK_TEST_SUPPORT_H

// Small helpers for the scheduler suites: a gate that holds tasks running
// until the test opens it, a bounded wait for a condition, and a task type
// whose work is a plain function.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "models/task/task_base.h"

namespace task_test {

class Gate {
public:
  void open()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  void pass()
  {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Polls `done` until it holds or `limit` passes; the answer of its last call.
inline bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
  auto const end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct Function_Task : Thread_Task<Function_Task> {
  std::function<Task_Base::Error()> work;
  Task_Base::Error call() override { return work ? work() : Task_Base::CODE_SUCCESS; }
};

}  // namespace task_test

#endif
