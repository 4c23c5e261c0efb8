#ifndef TESTING_PEER_SUPPORT_TEMP_DIR_H
#define TESTING_PEER_SUPPORT_TEMP_DIR_H

#include <string>

namespace test_peers {

// A private (0700) directory under $TMPDIR (or /tmp), removed with all its
// content when the object goes away.
class Temp_Dir {
public:
  explicit Temp_Dir(const std::string& prefix = "peer");
  ~Temp_Dir();

  Temp_Dir(const Temp_Dir&) = delete;
  Temp_Dir& operator=(const Temp_Dir&) = delete;

  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

}  // namespace test_peers

#endif
