#ifndef MODELS_TASK_TASK_BASE_H
#define MODELS_TASK_TASK_BASE_H

// The task record of the scheduler: what a unit of work reports and the
// bookkeeping the scheduler and its admission policies keep on it.
//
// Task_Base      outcome and state codes (Task_Base::Error is also what the
//                host's servant task scheduler callbacks return);
// Basic_Task<T>  the bookkeeping fields, written by the scheduler under its
//                locks and by the worker thread that runs the task;
// Thread_Task<T> adds the work itself, call().

#include <ctime>
#include <cstdint>
#include <string>

// Default number of retries the callers of the scheduler allow a task.
constexpr std::uint32_t SCHEDULER_DEFAULT_TASK_RETRY_TIMES = 3;

template <typename TASK_TYPE>
class Task_Worker;

class Task_Base {
public:
  enum Error : std::int32_t {
    CODE_SUCCESS = 0,       // the work succeeded
    CODE_FAILED = 1,        // the work failed and is not to be repeated
    CODE_FAILED_RETRY = 2   // the work failed and asks to be queued again
  };

  enum State : std::int32_t {
    STATE_INIT = 0,
    STATE_ENQUEUED = 1,
    STATE_DEQUEUED = 2,
    STATE_SUCCESS = 3,
    STATE_FAILED = 4,
    STATE_RUNNING = 5
  };

  virtual ~Task_Base() = default;
};

// No locking of its own: the scheduler writes the record under its locks, and
// while the task is in flight only the worker thread running it touches
// worker_, state_ and error_.
template <typename TASK_TYPE>
class Basic_Task : public Task_Base {
public:
  int id() const { return id_; }
  void id(int v) { id_ = v; }

  int weight() const { return weight_; }
  void weight(int v) { weight_ = v; }

  const std::string& name() const { return name_; }
  void name(std::string v) { name_ = std::move(v); }

  const std::string& owner() const { return owner_; }
  void owner(std::string v) { owner_ = std::move(v); }

  const std::string& uuid() const { return uuid_; }
  void uuid(std::string v) { uuid_ = std::move(v); }

  std::uint32_t enqueued_count() const { return enqueued_count_; }
  void enqueued_count(std::uint32_t v) { enqueued_count_ = v; }

  std::time_t last_dequeue_time() const { return last_dequeue_time_; }
  void last_dequeue_time(std::time_t v) { last_dequeue_time_ = v; }

  std::time_t last_enqueue_time() const { return last_enqueue_time_; }
  void last_enqueue_time(std::time_t v) { last_enqueue_time_ = v; }

  std::time_t last_finished_time() const { return last_finished_time_; }
  void last_finished_time(std::time_t v) { last_finished_time_ = v; }

  Task_Worker<TASK_TYPE>* worker() const { return worker_; }
  void worker(Task_Worker<TASK_TYPE>* v) { worker_ = v; }

  State state() const { return state_; }
  void state(State v) { state_ = v; }

  Error error() const { return error_; }
  void error(Error v) { error_ = v; }

private:
  int id_ = 0;
  int weight_ = 0;
  std::string name_;
  std::string owner_;
  std::string uuid_;
  std::uint32_t enqueued_count_ = 0;
  std::time_t last_dequeue_time_ = 0;
  std::time_t last_enqueue_time_ = 0;
  std::time_t last_finished_time_ = 0;
  Task_Worker<TASK_TYPE>* worker_ = nullptr;  // not owning
  State state_ = STATE_INIT;
  Error error_ = CODE_SUCCESS;
};

template <typename TASK_TYPE>
class Thread_Task : public Basic_Task<TASK_TYPE> {
public:
  // The work itself; runs on a worker thread with no scheduler lock held.
  virtual Task_Base::Error call() = 0;
};

#endif
