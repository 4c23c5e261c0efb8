#include "host/http/curl_library.h"

#include <ace/Log_Msg.h>

#include <dlfcn.h>

#include <mutex>

namespace {

// The SONAME the library is linked under on every supported system.
const char* const LIBCURL_SONAME = "libcurl.so.4";

// Binds every entry point; false (logged) when one is missing.
bool bind_all(void* dll, Curl_Library& lib)
{
#define CURL_LIBRARY_BIND(member, symbol)                                                          \
  lib.member = reinterpret_cast<decltype(lib.member)>(::dlsym(dll, #symbol));                      \
  if (lib.member == nullptr) {                                                                     \
    ACE_ERROR((LM_ERROR, "%s has no '%s'.\n", LIBCURL_SONAME, #symbol));                           \
    return false;                                                                                  \
  }
  CURL_LIBRARY_BIND(global_init, curl_global_init)
  CURL_LIBRARY_BIND(easy_init, curl_easy_init)
  CURL_LIBRARY_BIND(easy_cleanup, curl_easy_cleanup)
  CURL_LIBRARY_BIND(easy_reset, curl_easy_reset)
  CURL_LIBRARY_BIND(easy_setopt, curl_easy_setopt)
  CURL_LIBRARY_BIND(easy_perform, curl_easy_perform)
  CURL_LIBRARY_BIND(easy_getinfo, curl_easy_getinfo)
  CURL_LIBRARY_BIND(easy_strerror, curl_easy_strerror)
  CURL_LIBRARY_BIND(slist_append, curl_slist_append)
  CURL_LIBRARY_BIND(slist_free_all, curl_slist_free_all)
  CURL_LIBRARY_BIND(url, curl_url)
  CURL_LIBRARY_BIND(url_set, curl_url_set)
  CURL_LIBRARY_BIND(url_get, curl_url_get)
  CURL_LIBRARY_BIND(url_cleanup, curl_url_cleanup)
  CURL_LIBRARY_BIND(free, curl_free)
#undef CURL_LIBRARY_BIND
  return true;
}

const Curl_Library* load()
{
  // Never closed: sessions and libcurl's global state live as long as the
  // process. Bound lazily, as a library linked at start is: binding every
  // entry point of libcurl and its libraries at once costs more than the
  // whole rest of a servant's start.
  void* dll = ::dlopen(LIBCURL_SONAME, RTLD_LAZY | RTLD_LOCAL);
  if (dll == nullptr) {
    const char* why = ::dlerror();
    ACE_ERROR((LM_ERROR, "Failed to load %s: %s\n", LIBCURL_SONAME, why != nullptr ? why : "unknown error"));
    return nullptr;
  }
  static Curl_Library lib;
  if (!bind_all(dll, lib))
    return nullptr;
  CURLcode const rc = lib.global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) {
    ACE_ERROR((LM_ERROR, "Failed to initialise %s: %s\n", LIBCURL_SONAME, lib.easy_strerror(rc)));
    return nullptr;
  }
  return &lib;
}

}  // namespace

const Curl_Library* curl_library()
{
  static std::once_flag once;
  static const Curl_Library* loaded = nullptr;
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}
