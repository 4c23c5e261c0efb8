#ifndef HOST_KRB5_KRB5_ENV_H
#define HOST_KRB5_KRB5_ENV_H

// The Kerberos library takes KRB5_CONFIG, KRB5CCNAME and KRB5_CLIENT_KTNAME
// from the process environment, and the krb5.conf files it reads are
// rewritten in place: all of it is shared by every thread of the process.
// Whoever changes one of them, or runs a Kerberos exchange that must see a
// given krb5.conf from start to end, holds this lock meanwhile. It is
// recursive, so a holder may call code that takes it again.

#include <mutex>
#include <string>

std::recursive_mutex& krb5_env_mutex();

// Sets the variable, replacing any earlier value, under the lock. False when
// the environment could not take it (memory).
bool krb5_setenv(const char* name, const std::string& value);

#endif
