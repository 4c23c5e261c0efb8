#ifndef HOST_SERVANT_SERVANT_TASK_SCHEDULER_H
#define HOST_SERVANT_SERVANT_TASK_SCHEDULER_H

// Many calls of one servant method in parallel:
//
//   Servant_Task_Scheduler scheduler("hadoop.hive.repl.backup", 1024);
//   for (...) scheduler.enqueue_task(params, key, 0, name, nullptr);
//   scheduler.activate(workers, init, result);   // false: nothing ran
//   scheduler.wait();
//
// Each queued params object becomes one request of the method, sent to a
// Servant of its own that `init` readies (program, configuration, name, log
// callback); `result` then receives the reply (null when the servant gave
// none) and answers with a task outcome (0 success, 1 failed, 2 failed and
// worth retrying), which is kept for outcome(). A task whose `init` says no
// is not sent, and `result` gets a null reply. So `result` runs exactly once
// per task, whatever happens. `init` and `result` run on the worker threads,
// several at once: what they update must be safe under concurrency.

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Thread_Mutex.h>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_object.h"
#include "host/servant/servant.h"

class Servant_Task_Scheduler {
public:
  typedef std::function<bool(Servant& servant, const json_spirit::Object& params)> Init_Function;
  typedef std::function<int(JSON_RPC_Object_var reply)> Result_Function;

  // Calls of `method`; at most `max_tasks` may be queued.
  Servant_Task_Scheduler(const std::string& method, std::size_t max_tasks);
  // Waits for the tasks of an activated scheduler.
  ~Servant_Task_Scheduler();

  Servant_Task_Scheduler(const Servant_Task_Scheduler&) = delete;
  Servant_Task_Scheduler& operator=(const Servant_Task_Scheduler&) = delete;

  // Queues one call. `key` and `name` label the task in log lines, and a
  // non-empty `name` is the id of the request the servant receives; `weight`
  // and `uuid` are accepted for the callers' sake and change nothing. 0, or
  // -1 (logged) when the queue is full or the scheduler already runs.
  int enqueue_task(const json_spirit::Object& params, const std::string& key, int weight,
                   const std::string& name, const char* uuid);

  // Starts min(workers, tasks) threads (at least one) that take the queued
  // tasks in order. False, logged, when nothing is queued, a function is
  // empty, it runs already, or no thread could start (then nothing ran).
  bool activate(int workers, Init_Function init, Result_Function result);

  // Returns once every task has finished and its result function returned;
  // 0. Without activate it returns at once.
  int wait();

  // After wait: the outcome `result` gave each task, in queue order.
  std::vector<int> outcomes() const;

private:
  struct Task {
    json_spirit::Object params;
    std::string key;
    std::string name;
    int outcome = -1;
  };

  void work();
  void run_task(Task& task);

  std::string method_;
  std::size_t max_tasks_;
  std::vector<Task> tasks_;
  Init_Function init_;
  Result_Function result_;
  std::vector<std::thread> workers_;

  mutable ACE_Thread_Mutex lock_;
  std::size_t next_ = 0;
  bool active_ = false;
};

#endif
