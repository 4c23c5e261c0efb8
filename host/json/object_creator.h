#ifndef HOST_JSON_OBJECT_CREATOR_H
#define HOST_JSON_OBJECT_CREATOR_H

// What a plug-in module hands the host to make objects of one kind on
// demand (the job definition parsers): init and fini frame the creator's
// use, create and destroy make and release one object each.

#include <ace/config-lite.h>
#include <ace/ace_wchar.h>

template <typename T>
class Object_Creator_T {
public:
  typedef T Object_Type;

  Object_Creator_T() : argc_(0), argv_(nullptr) {}
  virtual ~Object_Creator_T() {}

  Object_Creator_T(const Object_Creator_T&) = delete;
  Object_Creator_T& operator=(const Object_Creator_T&) = delete;

  // The creator's arguments from the host configuration, if any.
  virtual int init(int argc, ACE_TCHAR* argv[])
  {
    argc_ = argc;
    argv_ = argv;
    return 0;
  }

  virtual int fini()
  {
    argc_ = 0;
    argv_ = nullptr;
    return 0;
  }

  // A new object, or null with errno set.
  virtual T* create() = 0;
  // Releases an object from create; null is ignored.
  virtual void destroy(T* object) = 0;

protected:
  int argc() const { return argc_; }
  ACE_TCHAR** argv() const { return argv_; }

private:
  int argc_;
  ACE_TCHAR** argv_;
};

// The deleter a module's creator factory stores for the host, and the
// factory itself: _make_NAME(&deleter) gives the creator, and the host hands
// it back to the deleter when done.
typedef void (*Object_Creator_Deleter)(void*);

#endif
