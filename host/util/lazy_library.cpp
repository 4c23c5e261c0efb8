/*
 * Opens a library with dlopen and looks up its symbols with dlsym, logging each failure with the
 * library's name.
 */
#include "host/util/lazy_library.h"

#include <ace/Log_Msg.h>

#include <dlfcn.h>

Library_Binder::Library_Binder(const char* soname) : soname_(soname), dll_(::dlopen(soname, RTLD_LAZY | RTLD_LOCAL))
{
  if (dll_ == nullptr) {
    // dlerror may return null, so a fixed text stands in for the reason.
    const char* why = ::dlerror();
    ACE_ERROR((LM_ERROR, "Failed to load %s: %s\n", soname_, why != nullptr ? why : "unknown error"));
  }
}

void* Library_Binder::symbol(const char* name)
{
  if (dll_ == nullptr)
    return nullptr;
  void* const address = ::dlsym(dll_, name);
  if (address == nullptr)
    ACE_ERROR((LM_ERROR, "%s has no '%s'.\n", soname_, name));
  return address;
}
