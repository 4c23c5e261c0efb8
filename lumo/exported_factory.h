#ifndef LUMO_EXPORTED_FACTORY_H
#define LUMO_EXPORTED_FACTORY_H

// The factories through which the host makes the module's objects. For a
// name N the pair is
//
//   extern "C" Base* _make_N(Deleter* gobbler);   // Deleter: void (*)(void*)
//   extern "C" void _gobble_N(void* object);
//
// _make_N stores _gobble_N in *gobbler (when gobbler is not null), creates
// the object with non-throwing allocation and returns it, or null with errno
// ENOMEM; nothing thrown by the constructor leaves it. _gobble_N destroys
// the object through its virtual destructor; null is ignored. Which of the
// names the library exports is decided by its linker map alone.

#include <cerrno>
#include <new>

#define LUMO_EXPORTED_FACTORY(NAME, CLASS, BASE, DELETER)                       \
  extern "C" void _gobble_##NAME(void* object)                                  \
  {                                                                             \
    delete static_cast<BASE*>(object);                                          \
  }                                                                             \
  extern "C" BASE* _make_##NAME(DELETER* gobbler)                               \
  {                                                                             \
    if (gobbler != nullptr)                                                     \
      *gobbler = &_gobble_##NAME;                                               \
    try {                                                                       \
      BASE* made = new (std::nothrow) CLASS();                                  \
      if (made == nullptr)                                                      \
        errno = ENOMEM;                                                         \
      return made;                                                              \
    } catch (...) {                                                             \
      errno = ENOMEM;                                                           \
      return nullptr;                                                           \
    }                                                                           \
  }

// The pair of a JSON-RPC request handler, named after its class (without
// the namespace, which NAME leaves out).
#define LUMO_JSON_RPC_HANDLER_FACTORY(NAME, CLASS) \
  LUMO_EXPORTED_FACTORY(NAME, CLASS, JSON_RPC_Handler, JSON_RPC_Handler_Exterminator)

#endif
