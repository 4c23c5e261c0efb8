#ifndef LUMO_SMART_PTR_MACROS_H
#define LUMO_SMART_PTR_MACROS_H

// Ownership helpers: the scope guard and allocation that reports memory
// exhaustion as an empty pointer instead of throwing. (std::make_unique comes
// from the standard library at the language level the module is built with.)

#include <memory>
#include <new>
#include <utility>

#include "lumo/scoped_deleter.h"

// Non-throwing `new`; with no arguments T is value-initialised. Exceptions
// from T's constructor still propagate. errno is left alone.
template <typename T, typename... Args>
std::unique_ptr<T> make_unique_nothrow(Args&&... args)
{
  return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// std::make_shared with std::bad_alloc turned into an empty pointer; any other
// exception passes through.
template <typename T, typename... Args>
std::shared_ptr<T> make_shared_nothrow(Args&&... args)
{
  try {
    return std::make_shared<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return std::shared_ptr<T>();
  }
}

#endif
