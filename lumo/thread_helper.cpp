#include "lumo/thread_helper.h"

#include "lumo/check.h"

Thread_Helper::Thread_Helper(int flags, int priority)
  : _tid(ACE_OS::NULL_thread),
    _running(std::make_unique<std::atomic<bool>>(false)),
    _started(nullptr),
    _flag(flags),
    _priority(priority)
{
}

Thread_Helper::~Thread_Helper()
{
  join();
}

bool Thread_Helper::exists() const
{
  return !ACE_OS::thr_equal(_tid, ACE_OS::NULL_thread);
}

bool Thread_Helper::running() const
{
  return exists() && _running && _running->load();
}

void Thread_Helper::join()
{
  if (!exists())
    return;
  ACE_Thread_Manager::instance()->join(_tid);
  _tid = ACE_OS::NULL_thread;
}

int Thread_Helper::spawn()
{
  LUMO_CHECK_NOT_NULL(_running, -1);

  // Auto-reset, not signalled: the new thread signals it once it holds its
  // copy of the work.
  ACE_Event started(0, 0);
  ACE_Thread_Manager* manager = ACE_Thread_Manager::instance();
  long const flags = static_cast<long>(_flag);
  long const priority = static_cast<long>(_priority);
  int result;

  if ((_flag & THR_DETACHED) != 0) {
    // A detached thread is never tracked: its id goes to a local slot.
    ACE_thread_t local_tid = ACE_OS::NULL_thread;
    _started = &started;
    result = manager->spawn(&Thread_Helper::ACE_Thread_Func, this, flags, &local_tid,
                            nullptr, priority, -1, nullptr);
  } else {
    bool const already_running = _running->exchange(true);
    LUMO_CHECK_FALSE(already_running, -1);
    _started = &started;
    result = manager->spawn(&Thread_Helper::ACE_Thread_Func, this, flags, &_tid,
                            nullptr, priority, -1, nullptr);
    if (result == -1) {
      _running->store(false);
      _tid = ACE_OS::NULL_thread;
    }
  }

  if (result != -1)
    started.wait();
  _started = nullptr;
  return result;
}

ACE_THR_FUNC_RETURN Thread_Helper::ACE_Thread_Func(void* arg)
{
  auto* self = static_cast<Thread_Helper*>(arg);
  self->handle_starting();
  std::function<void()> work = self->_function;
  std::atomic<bool>* running =
      (self->_flag & THR_DETACHED) == 0 ? self->_running.get() : nullptr;
  if (self->_started != nullptr)
    self->_started->signal();
  // From here on `self` may be gone (detached use); only the copies are used.
  // A joinable starter joins before its running flag is destroyed.
  if (work)
    work();
  if (running != nullptr)
    running->store(false);
  return 0;
}
