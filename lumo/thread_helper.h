#ifndef LUMO_THREAD_HELPER_H
#define LUMO_THREAD_HELPER_H

// One-thread starter: runs a member function on a new ACE thread and returns
// only after that thread has started and taken its own copy of the work, so
// the starter may go away right after a detached spawn. A joinable starter
// runs one thread at a time and joins a finished one before starting the next.

#include <ace/Event.h>
#include <ace/OS_NS_Thread.h>
#include <ace/Thread_Manager.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class Thread_Helper {
public:
  Thread_Helper(int flags, int priority);
  virtual ~Thread_Helper();

  Thread_Helper(const Thread_Helper&) = delete;
  Thread_Helper& operator=(const Thread_Helper&) = delete;

  // Starts (obj->*fn)() on a new thread; its result is dropped. -1 while an
  // earlier joinable thread still works, or when the thread cannot be made;
  // otherwise the thread manager's group id.
  template <typename F, typename O>
  int spawn(F fn, O* obj)
  {
    if (running())
      return -1;
    join();
    _function = [fn, obj]() { std::invoke(fn, obj); };
    return spawn();
  }

  // A joinable thread was started and its work has not returned yet.
  bool running() const;
  // A joinable thread was started and has not been joined.
  bool exists() const;
  // Waits for the kept joinable thread, if any, and forgets it.
  void join();

  ACE_thread_t tid() const { return _tid; }
  long flag() const { return static_cast<long>(_flag); }
  void flag(long flags) { _flag = flags; }
  long priority() const { return static_cast<long>(_priority); }
  void priority(long priority) { _priority = priority; }

protected:
  // Runs first on the new thread, before the spawner is released.
  virtual void handle_starting() {}

private:
  int spawn();
  static ACE_THR_FUNC_RETURN ACE_Thread_Func(void* arg);

  ACE_thread_t _tid;
  std::function<void()> _function;
  std::unique_ptr<std::atomic<bool>> _running;
  ACE_Event* _started;
  std::int64_t _flag;
  std::int64_t _priority;
};

#endif
