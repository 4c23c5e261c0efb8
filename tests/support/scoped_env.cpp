/*
 * Notes whether the variable was set and keeps a copy of its old value, then applies the new one.
 * The destructor sets the old value back or unsets the variable.
 */
#include "tests/support/scoped_env.h"

#include <cstdlib>

namespace test_support {

namespace {

void set_or_unset(const char* name, const char* value)
{
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

}  // namespace

Scoped_Env::Scoped_Env(const char* name, const char* value) : name_(name)
{
  const char* old = std::getenv(name);
  had_value_ = old != nullptr;
  // The old value is copied, because setenv may invalidate the pointer that getenv returned.
  if (had_value_)
    old_value_ = old;
  set_or_unset(name, value);
}

Scoped_Env::~Scoped_Env()
{
  set_or_unset(name_.c_str(), had_value_ ? old_value_.c_str() : nullptr);
}

}  // namespace test_support
