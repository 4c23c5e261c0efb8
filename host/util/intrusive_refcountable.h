#ifndef HOST_UTIL_INTRUSIVE_REFCOUNTABLE_H
#define HOST_UTIL_INTRUSIVE_REFCOUNTABLE_H

// The reference count embedded in host objects that are shared through
// ACE_Intrusive_Auto_Ptr (HTTP sessions, REST clients). ACE_Intrusive_Auto_Ptr
// calls T::intrusive_add_ref / T::intrusive_remove_ref; the last release
// deletes the object through its virtual destructor on the releasing thread.

#include <ace/Atomic_Op.h>
#include <ace/Thread_Mutex.h>

template <class T, class LOCK = ACE_Thread_Mutex>
class ACE_Intrusive_Refcountable_T {
public:
  static void intrusive_add_ref(T* p)
  {
    if (p == nullptr)
      return;
    ++static_cast<ACE_Intrusive_Refcountable_T*>(p)->refcount_;
  }

  static void intrusive_remove_ref(T* p)
  {
    if (p == nullptr)
      return;
    ACE_Intrusive_Refcountable_T* self = p;
    // A count that is not positive belongs to an object nobody holds
    // through a pointer (or one being torn down): leave it alone.
    if (self->refcount_.value() <= 0)
      return;
    if (--self->refcount_ == 0)
      delete p;
  }

  long refcount() const { return refcount_.value(); }

protected:
  ACE_Intrusive_Refcountable_T() : refcount_(0) {}
  ACE_Intrusive_Refcountable_T(const ACE_Intrusive_Refcountable_T&) : refcount_(0) {}
  ACE_Intrusive_Refcountable_T& operator=(const ACE_Intrusive_Refcountable_T&) { return *this; }
  virtual ~ACE_Intrusive_Refcountable_T() = default;

  ACE_Atomic_Op<LOCK, long> refcount_;
};

#endif
