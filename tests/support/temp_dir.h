#ifndef TESTS_SUPPORT_TEMP_DIR_H
#define TESTS_SUPPORT_TEMP_DIR_H

// A fresh private directory under $TMPDIR (or /tmp), removed with everything
// in it when the object goes.

#include <string>

namespace test_support {

class Temp_Dir {
public:
  Temp_Dir();
  ~Temp_Dir();

  Temp_Dir(const Temp_Dir&) = delete;
  Temp_Dir& operator=(const Temp_Dir&) = delete;

  const std::string& path() const { return path_; }
  // The directory's path joined with a relative name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

}  // namespace test_support

#endif
