#ifndef LUMO_OBJECT_CREATOR_IMPL_T_H
#define LUMO_OBJECT_CREATOR_IMPL_T_H

#include <cerrno>
#include <new>

#include "lumo/object_creator_t.h"

// A creator of U objects behind the creator base T (e.g.
// Object_Creator_T<YAJL_Handler>): allocation never throws out of it.
template <typename T, typename U>
class Object_Creator_Impl_T : public T {
public:
  typedef typename T::Object_Type Object_Type;

  Object_Type* create() override
  {
    try {
      U* made = new (std::nothrow) U();
      if (made == nullptr)
        errno = ENOMEM;
      return made;
    } catch (const std::bad_alloc&) {
      // U's own constructor ran out of memory.
      errno = ENOMEM;
      return nullptr;
    }
  }

  void destroy(Object_Type* object) override { delete object; }
};

#endif
