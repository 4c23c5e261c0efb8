/*
 * Keeps one process-wide HTTP_TLS_Options behind a mutex. defaults returns a copy and set_defaults
 * replaces the value, so no reader sees a half-written value.
 */
#include "host/http/tls_options.h"

#include <mutex>

namespace {

std::mutex& defaults_mutex()
{
  static std::mutex m;
  return m;
}

HTTP_TLS_Options& defaults_value()
{
  static HTTP_TLS_Options v;
  return v;
}

}  // namespace

HTTP_TLS_Options HTTP_TLS_Options::defaults()
{
  std::lock_guard<std::mutex> lock(defaults_mutex());
  return defaults_value();
}

void HTTP_TLS_Options::set_defaults(const HTTP_TLS_Options& options)
{
  std::lock_guard<std::mutex> lock(defaults_mutex());
  defaults_value() = options;
}
