/*
 * Runs a queue of calls to one servant method on worker threads. Tasks are queued with
 * enqueue_task before activate, which stores the init and result functions and starts between one
 * and the number of tasks in threads. Each worker takes the next unclaimed task under lock_ and
 * runs it with a Servant of its own, and the result function's outcome is stored on the task.
 * lock_ guards tasks_, next_, active_ and workers_. active_ is cleared only when no worker could
 * start, so a scheduler runs its queue once.
 */
#include "host/servant/servant_task_scheduler.h"

#include <ace/Guard_T.h>
#include <ace/Log_Msg.h>

#include <algorithm>
#include <system_error>

Servant_Task_Scheduler::Servant_Task_Scheduler(const std::string& method, std::size_t max_tasks)
  : method_(method), max_tasks_(max_tasks)
{
}

// Joins the workers so none outlives the scheduler.
Servant_Task_Scheduler::~Servant_Task_Scheduler() { wait(); }

int Servant_Task_Scheduler::enqueue_task(const json_spirit::Object& params, const std::string& key,
                                         int, const std::string& name, const char*)
{
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  // Queuing is refused once workers run, because they hold pointers into tasks_ that a push_back
  // could move.
  if (active_)
    ACE_ERROR_RETURN((LM_ERROR, "Cannot queue servant task '%s': the tasks of '%s' already run.\n",
                      name.c_str(), method_.c_str()),
                     -1);
  // For example, with max_tasks 4 and four tasks queued, the fifth is refused.
  if (tasks_.size() >= max_tasks_)
    ACE_ERROR_RETURN((LM_ERROR, "Cannot queue servant task '%s': %u tasks of '%s' are queued.\n",
                      name.c_str(), static_cast<unsigned>(tasks_.size()), method_.c_str()),
                     -1);
  Task task;
  task.params = params;
  task.key = key;
  task.name = name;
  tasks_.push_back(std::move(task));
  return 0;
}

bool Servant_Task_Scheduler::activate(int workers, Init_Function init, Result_Function result)
{
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  if (active_ || tasks_.empty() || !init || !result)
    ACE_ERROR_RETURN((LM_ERROR, "Cannot start the servant tasks of '%s': %s.\n", method_.c_str(),
                      active_ ? "they run already" : tasks_.empty() ? "none is queued" : "no init or result function"),
                     false);
  init_ = std::move(init);
  result_ = std::move(result);
  active_ = true;
  // For example, workers 0 with three tasks starts one thread, and workers 8 with three tasks
  // starts three.
  std::size_t const count = std::min<std::size_t>(tasks_.size(), static_cast<std::size_t>(std::max(workers, 1)));
  for (std::size_t i = 0; i < count; ++i) {
    try {
      workers_.emplace_back(&Servant_Task_Scheduler::work, this);
    } catch (const std::system_error& e) {
      ACE_ERROR((LM_ERROR, "Cannot start a worker for the servant tasks of '%s': %s.\n", method_.c_str(),
                 e.what()));
      break;
    }
  }
  if (workers_.empty()) {
    active_ = false;
    return false;
  }
  return true;
}

int Servant_Task_Scheduler::wait()
{
  // The threads are swapped out under the lock and joined outside it, since the workers take lock_
  // themselves.
  std::vector<std::thread> workers;
  {
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    workers.swap(workers_);
  }
  for (auto& w : workers)
    w.join();
  return 0;
}

// Outcomes in queue order; a task not yet run shows the outcome a Task starts with.
std::vector<int> Servant_Task_Scheduler::outcomes() const
{
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  std::vector<int> out;
  for (const Task& t : tasks_)
    out.push_back(t.outcome);
  return out;
}

void Servant_Task_Scheduler::work()
{
  for (;;) {
    Task* task = nullptr;
    {
      ACE_Guard<ACE_Thread_Mutex> guard(lock_);
      if (next_ >= tasks_.size())
        return;
      // The pointer stays valid because tasks_ is not changed while the workers run.
      task = &tasks_[next_++];
    }
    run_task(*task);
  }
}

void Servant_Task_Scheduler::run_task(Task& task)
{
  JSON_RPC_Object_var reply;
  Servant servant;
  // A task whose init fails is not sent, but result_ is still called, with a null reply.
  if (init_(servant, task.params)) {
    JSON_RPC_Object_var request(new JSON_RPC_Request());
    auto* req = static_cast<JSON_RPC_Request*>(request.get());
    req->method = method_;
    req->params = task.params;
    // The task's name travels as the request's id, so the servant's log
    // (and whatever records the request) tells the tasks of one run apart.
    if (!task.name.empty())
      req->id = task.name;
    reply = servant.call(request);
  } else {
    ACE_ERROR((LM_ERROR, "Servant task '%s' (%s) of '%s' was not ready; it is not sent.\n",
               task.name.c_str(), task.key.c_str(), method_.c_str()));
  }
  // result_ runs without the lock; only storing the outcome takes it.
  int const outcome = result_(reply);
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  task.outcome = outcome;
}
