#ifndef HOST_HTTP_CURL_LIBRARY_H
#define HOST_HTTP_CURL_LIBRARY_H

// libcurl, loaded when the first HTTP session is made rather than when a
// program starts. libcurl brings some twenty libraries (TLS, LDAP, SSH,
// IDN...) whose loading every start of the agent and of each servant would
// otherwise pay, though most of them never speak HTTP (the agent's servant
// command never does).

#include <curl/curl.h>

struct Curl_Library {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_free) free;
};

// The library, loaded and globally initialised once per process; nullptr
// (logged once) when it cannot be loaded.
const Curl_Library* curl_library();

#endif
