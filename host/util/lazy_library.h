#ifndef HOST_UTIL_LAZY_LIBRARY_H
#define HOST_UTIL_LAZY_LIBRARY_H

// A system library opened when a process first needs it rather than linked
// at start. Every start of the agent and of each servant pays for the
// libraries it links (loading, relocating their symbols, their
// initialisers), and most starts never speak Kerberos, ZooKeeper or
// OpenSSL. A library is opened once per process and never closed: what it
// hands out (contexts, handles, global state) lives as long as the process.
//
// Each library has a record of entry points (a member per function, typed
// with decltype of the declaration its header gives) and an accessor that
// binds it once:
//
//   const Curl_Library* curl_library()
//   {
//     return lazy_library<Curl_Library>([](Curl_Library& lib) {
//       Library_Binder curl("libcurl.so.4");
//       return curl.bind(lib.easy_init, "curl_easy_init") && ...;
//     });
//   }

#include <mutex>

// Opens one library and binds its symbols; each failure is logged once,
// with the library's name and the symbol missing.
class Library_Binder {
public:
  // Opens the library (RTLD_LAZY | RTLD_LOCAL): its symbols bind as they are
  // first called and none join the process's global scope.
  explicit Library_Binder(const char* soname);

  bool opened() const { return dll_ != nullptr; }

  // Points `entry` at the symbol `name` (a function or an object); false,
  // logged, when the library is not open or has no such symbol.
  template <class T>
  bool bind(T& entry, const char* name)
  {
    entry = reinterpret_cast<T>(symbol(name));
    return entry != nullptr;
  }

private:
  void* symbol(const char* name);

  const char* soname_;
  void* dll_;
};

// The record of `Library`, bound by `bind` on the first call in the process
// (threads calling at once wait for that one); nullptr from then on when
// binding failed.
template <class Library, class Bind>
const Library* lazy_library(Bind bind)
{
  static std::once_flag once;
  static Library lib;
  static const Library* bound = nullptr;
  std::call_once(once, [&bind] { bound = bind(lib) ? &lib : nullptr; });
  return bound;
}

#endif
