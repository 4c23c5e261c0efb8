/*
 * Loads libcurl.so.4 through lazy_library the first time curl_library is called. It binds each
 * listed entry point into a Curl_Library, then runs curl_global_init, so callers get a table that
 * is either fully bound and initialised or absent.
 */
#include "host/http/curl_library.h"

#include <ace/Log_Msg.h>

#include "host/util/lazy_library.h"

namespace {

// Binds every entry point and initialises the library's global state.
bool bind_curl_library(Curl_Library& lib)
{
  Library_Binder curl("libcurl.so.4");
  // The && chain stops at the first symbol that fails to bind, and global_init is reached only
  // when every entry point is bound.
  bool const bound =
      curl.bind(lib.global_init, "curl_global_init") && curl.bind(lib.easy_init, "curl_easy_init") &&
      curl.bind(lib.easy_cleanup, "curl_easy_cleanup") && curl.bind(lib.easy_reset, "curl_easy_reset") &&
      curl.bind(lib.easy_setopt, "curl_easy_setopt") && curl.bind(lib.easy_perform, "curl_easy_perform") &&
      curl.bind(lib.easy_getinfo, "curl_easy_getinfo") && curl.bind(lib.easy_strerror, "curl_easy_strerror") &&
      curl.bind(lib.slist_append, "curl_slist_append") && curl.bind(lib.slist_free_all, "curl_slist_free_all") &&
      curl.bind(lib.url, "curl_url") && curl.bind(lib.url_set, "curl_url_set") &&
      curl.bind(lib.url_get, "curl_url_get") && curl.bind(lib.url_cleanup, "curl_url_cleanup") &&
      curl.bind(lib.free, "curl_free");
  if (!bound)
    return false;
  // A failed global init also makes binding fail as a whole, and it is logged with curl's own text
  // for the error code.
  CURLcode const rc = lib.global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK)
    ACE_ERROR_RETURN((LM_ERROR, "Failed to initialise libcurl.so.4: %s\n", lib.easy_strerror(rc)), false);
  return true;
}

}  // namespace

const Curl_Library* curl_library() { return lazy_library<Curl_Library>(bind_curl_library); }
