#ifndef MODELS_TASK_DETAILS_TASK_WORKER_H
#define MODELS_TASK_DETAILS_TASK_WORKER_H

// The worker pool of the task scheduler: an ACE task whose threads take tasks
// from its message queue one at a time and run them (svc_i, per pool type).
//
// Every queue entry is either the address of EMPTY (the stop sentinel) or a
// separately allocated copy of a task pointer, owned by the queue until a
// thread takes it out and frees it.

#include <ace/Log_Msg.h>
#include <ace/Message_Queue_T.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/Task_Ex_T.h>
#include <ace/Time_Value.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "models/task/task_base.h"

// The stack of every thread of the scheduler. Its threads start and end
// with each run, and the C library keeps only a few freed stacks of the
// 8 MiB default for reuse, so with several workers most starts mapped and
// zeroed a fresh stack (about 1 ms a thread). The work (a child program run
// and read line by line) needs a small part of this.
constexpr std::size_t TASK_THREAD_STACK_BYTES = 1024 * 1024;

template <typename T>
class Task_Worker : public ACE_Task_Ex<ACE_MT_SYNCH, std::shared_ptr<T>> {
public:
  typedef std::shared_ptr<T> task_ptr;
  typedef std::function<void(task_ptr&)> callback_type;
  typedef ACE_Task_Ex<ACE_MT_SYNCH, task_ptr> base_type;

  Task_Worker() = default;
  ~Task_Worker() override { shutdown(); }

  // Starts n joinable threads with stacks of TASK_THREAD_STACK_BYTES. The
  // queue is sized to hold `size` tasks and the stop sentinel without ever
  // blocking the caller of enqueue: the scheduler hands tasks over while it
  // holds the lock that the completion callback needs, so a full queue there
  // would deadlock.
  // Not named activate: that would hide ACE_Task_Base::activate.
  int start_threads(int n, unsigned size)
  {
    std::size_t const bytes = (static_cast<std::size_t>(size) + 1) * sizeof(task_ptr);
    std::size_t const mark = std::max<std::size_t>(bytes, ACE_Message_Queue_Base::DEFAULT_HWM);
    this->msg_queue()->high_water_mark(mark);
    this->msg_queue()->low_water_mark(mark);
    std::vector<std::size_t> stacks(static_cast<std::size_t>(std::max(n, 0)), TASK_THREAD_STACK_BYTES);
    return base_type::activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, n, 0, ACE_DEFAULT_THREAD_PRIORITY, -1,
                               nullptr, nullptr, nullptr, stacks.data());
  }

  // Called on the worker thread after each run, with no lock of the pool held.
  void register_callback(callback_type cb) { cb_ = std::move(cb); }

  // Called for each task that stop() releases without running it (only when
  // the stop sentinel could not be queued, or when no thread was started), so
  // that the owner can take it out of its in-flight count.
  void register_release_callback(callback_type cb) { release_cb_ = std::move(cb); }

  // Queues one task at the tail; false (errno ENOMEM when out of memory) when
  // it could not be queued.
  bool enqueue(task_ptr& task)
  {
    task_ptr* copy = new (std::nothrow) task_ptr(task);
    if (copy == nullptr) {
      errno = ENOMEM;
      return false;
    }
    if (this->putq(copy) == -1) {
      delete copy;
      return false;
    }
    return true;
  }

  // Runs one task on the calling worker thread.
  virtual int svc_i(task_ptr& task) = 0;

  // Lets the threads finish everything queued, joins them and empties the
  // queue. Must be called from outside the pool, holding no lock the
  // completion callback needs. 0 on success, -1 when the sentinel could not
  // be queued (then nothing is joined).
  virtual int stop()
  {
    int result = -1;
    if (this->putq(sentinel()) != -1)
      result = this->wait();
    clear();
    return result;
  }

  int svc() override
  {
    while (pull_task(nullptr) == 0) {
    }
    return 0;
  }

  // Runs one task from the queue, waiting up to the absolute `timeout` (for
  // ever when null). 0 after a run; -1 when the calling thread is to end.
  int pull_task(ACE_Time_Value* timeout)
  {
    task_ptr* entry = nullptr;
    if (this->getq(entry, timeout) == -1 || entry == nullptr)
      return -1;
    if (entry == sentinel()) {
      // Back at the head, so that every other thread meets it too.
      this->ungetq(entry);
      return -1;
    }
    task_ptr& task = *entry;
    task->state(Task_Base::STATE_RUNNING);
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Processing task, id: %d, name %s, count: %d.\n"), task->id(),
               task->name().c_str(), static_cast<int>(task->enqueued_count())));
    svc_i(task);
    delete entry;
    return 0;
  }

protected:
  // Takes out whatever is left without waiting; tasks found are marked
  // CODE_FAILED and released without running.
  void clear()
  {
    while (!this->msg_queue()->is_empty()) {
      task_ptr* entry = nullptr;
      ACE_Time_Value now = ACE_OS::gettimeofday();
      if (this->getq(entry, &now) == -1 || entry == nullptr)
        break;
      if (entry == sentinel())
        continue;
      (*entry)->error(Task_Base::CODE_FAILED);
      if (release_cb_)
        release_cb_(*entry);
      delete entry;
    }
  }

  // Ends and joins the threads at once (each after its current task), then
  // releases what is left without reporting it. Each concrete pool calls this
  // from its own destructor, so that no thread calls into a pool that is
  // partly destroyed; calling it again is harmless.
  void shutdown()
  {
    this->msg_queue()->deactivate();
    this->wait();
    this->msg_queue()->activate();
    release_cb_ = nullptr;
    clear();
  }

  const task_ptr EMPTY;  // the stop sentinel; only its address is queued
  callback_type cb_;
  callback_type release_cb_;

private:
  // ACE's own activate would start threads with other flags and counts.
  using base_type::activate;
  task_ptr* sentinel() { return const_cast<task_ptr*>(&EMPTY); }
};

#endif
