#include "host/krb5/krb5_env.h"

#include <ace/OS_NS_stdlib.h>

std::recursive_mutex& krb5_env_mutex()
{
  // Never destroyed: threads (and exit-time clean-up) may still take it
  // while static objects are being torn down.
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

bool krb5_setenv(const char* name, const std::string& value)
{
  std::lock_guard<std::recursive_mutex> lock(krb5_env_mutex());
  return ACE_OS::setenv(name, value.c_str(), 1) == 0;
}
