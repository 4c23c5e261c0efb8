// Parallel servant calls through the real starter program: every queued
// task is one call, and its result function runs exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "host/jsonrpc/json_rpc_object.h"
#include "host/servant/servant_task_scheduler.h"
#include "tests/support/log_records.h"
#include "tests/support/servant_root.h"

using test_support::Servant_Root;

namespace {

// The error probe answers each call with the params' "data": the task's
// number comes back in its own reply.
class Servant_Tasks : public ::testing::Test {
protected:
  // Number of tasks queued; the tests use queues of 1024, or 2 where a full queue is tested.
  static constexpr int TASKS = 24;

  Servant_Tasks() { root_.bind("test.echo", test_support::probe_library(), "_make_Error_Probe_Handler"); }

  // Task i carries i as "data", goes under the name "task i" and key "key", and must be accepted
  // (return 0).
  void enqueue_all(Servant_Task_Scheduler& scheduler)
  {
    for (int i = 0; i < TASKS; ++i) {
      json_spirit::Object params;
      params["code"] = -32000;
      params["message"] = "task";
      params["data"] = i;
      ASSERT_EQ(scheduler.enqueue_task(params, "key", 0, "task " + std::to_string(i), nullptr), 0);
    }
  }

  // Runs once for each task before its call. It points the servant at this root's starter and
  // conf, counts the call, and returns `ready` for the task's number; a task whose init returns
  // false is not sent.
  Servant_Task_Scheduler::Init_Function init(bool (*ready)(int))
  {
    return [this, ready](Servant& servant, const json_spirit::Object& params) {
      ++inits_;
      servant.reset("starter", root_.conf_path().c_str(), nullptr, nullptr, "hadoop");
      servant.set_flags(0);
      servant.set_log_msg_callback(records_);
      return ready(params.at("data").get_int());
    };
  }

  // Runs once for each task with its reply. A non-error reply (null for a task never sent) counts
  // as unanswered and returns 1. An error reply counts its task in `seen_` and checks that the
  // reply id is the task's name. `lock_` guards the counters, since results arrive concurrently.
  Servant_Task_Scheduler::Result_Function result()
  {
    return [this](JSON_RPC_Object_var reply) {
      auto* error = json_rpc_cast<JSON_RPC_Response_Error>(reply);
      std::lock_guard<std::mutex> guard(lock_);
      if (error == nullptr) {
        ++unanswered_;
        return 1;
      }
      int const task = error->data.get_int();
      ++seen_.at(static_cast<std::size_t>(task));
      // The servant was asked under the task's name.
      if (error->id != json_spirit::Value("task " + std::to_string(task)))
        ++misnamed_;
      return 0;
    };
  }

  Servant_Root root_;
  std::shared_ptr<test_support::Log_Records> records_ = std::make_shared<test_support::Log_Records>();
  std::atomic<int> inits_{0};
  std::mutex lock_;
  std::vector<int> seen_ = std::vector<int>(TASKS, 0);
  int unanswered_ = 0;
  int misnamed_ = 0;
};

}  // namespace

// Activated with 6; every one of the 24 tasks must be initialised, sent and answered exactly once,
// and outcomes() must hold 0 for each.
TEST_F(Servant_Tasks, EveryTaskIsOneCallAndItsResultRunsOnce)
{
  Servant_Task_Scheduler scheduler("test.echo", 1024);
  enqueue_all(scheduler);
  ASSERT_TRUE(scheduler.activate(6, init([](int) { return true; }), result()));
  scheduler.wait();
  EXPECT_EQ(inits_.load(), int{TASKS});
  EXPECT_EQ(seen_, std::vector<int>(TASKS, 1));
  EXPECT_EQ(unanswered_, 0);
  EXPECT_EQ(misnamed_, 0);
  EXPECT_EQ(scheduler.outcomes(), std::vector<int>(TASKS, 0));
}

// Tasks 0, 3, …, 21 are refused by init: 8 tasks, which is 24 / 3, get no call but still reach the
// result function.
TEST_F(Servant_Tasks, ATaskNotReadiedIsNotSentButStillGetsItsResultOnce)
{
  Servant_Task_Scheduler scheduler("test.echo", 1024);
  enqueue_all(scheduler);
  ASSERT_TRUE(scheduler.activate(4, init([](int i) { return i % 3 != 0; }), result()));
  scheduler.wait();
  std::vector<int> expected(TASKS, 1);
  for (int i = 0; i < TASKS; i += 3)
    expected[static_cast<std::size_t>(i)] = 0;
  EXPECT_EQ(seen_, expected);
  EXPECT_EQ(unanswered_, TASKS / 3);
}

// Activating an empty queue fails, and wait then returns 0. A queue of 2 refuses a third task with
// -1, and a null init function fails activation before any init runs.
TEST_F(Servant_Tasks, RefusesWhatCannotRun)
{
  Servant_Task_Scheduler empty("test.echo", 2);
  EXPECT_FALSE(empty.activate(2, init([](int) { return true; }), result()));
  EXPECT_EQ(empty.wait(), 0);

  json_spirit::Object params;
  params["data"] = 0;
  EXPECT_EQ(empty.enqueue_task(params, "k", 0, "a", nullptr), 0);
  EXPECT_EQ(empty.enqueue_task(params, "k", 0, "b", nullptr), 0);
  EXPECT_EQ(empty.enqueue_task(params, "k", 0, "c", nullptr), -1);
  EXPECT_FALSE(empty.activate(2, nullptr, result()));
  EXPECT_EQ(inits_.load(), 0);
}
