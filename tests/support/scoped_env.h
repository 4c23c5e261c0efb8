#ifndef TESTS_SUPPORT_SCOPED_ENV_H
#define TESTS_SUPPORT_SCOPED_ENV_H

// Sets (or, with a null value, unsets) one environment variable for the life
// of the object and puts the previous state back afterwards.

#include <string>

namespace test_support {

class Scoped_Env {
public:
  Scoped_Env(const char* name, const char* value);
  Scoped_Env(const char* name, const std::string& value) : Scoped_Env(name, value.c_str()) {}
  ~Scoped_Env();

  Scoped_Env(const Scoped_Env&) = delete;
  Scoped_Env& operator=(const Scoped_Env&) = delete;

private:
  std::string name_;
  bool had_value_;
  std::string old_value_;
};

}  // namespace test_support

#endif
