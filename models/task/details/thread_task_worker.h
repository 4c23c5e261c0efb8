#ifndef MODELS_TASK_DETAILS_THREAD_TASK_WORKER_H
#define MODELS_TASK_DETAILS_THREAD_TASK_WORKER_H

// The pool the scheduler uses: runs the task's call(), stores the outcome on
// the task and reports the task to the completion callback, all on the
// worker thread with nothing locked.

#include "models/task/details/task_worker.h"

template <typename TASK_TYPE>
class Thread_Task_Worker : public Task_Worker<TASK_TYPE> {
public:
  typedef typename Task_Worker<TASK_TYPE>::task_ptr task_ptr;

  ~Thread_Task_Worker() override { this->shutdown(); }

  int svc_i(task_ptr& task) override
  {
    task->worker(this);
    task->error(task->call());
    if (this->cb_)
      this->cb_(task);
    return 0;
  }
};

#endif
