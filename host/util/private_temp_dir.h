#ifndef HOST_UTIL_PRIVATE_TEMP_DIR_H
#define HOST_UTIL_PRIVATE_TEMP_DIR_H

// A directory of this process's own for files handed to a child program (a
// statement file, a password file): created fresh with mode 0700 under a
// name no one can guess or take first, so nobody else can read the files,
// plant one under the expected name or swap one for a link. Its files are
// created exclusively with mode 0600. Everything is removed when the object
// goes.

#include <string>
#include <vector>

class Private_Temp_Dir {
public:
  Private_Temp_Dir() = default;
  ~Private_Temp_Dir();

  Private_Temp_Dir(const Private_Temp_Dir&) = delete;
  Private_Temp_Dir& operator=(const Private_Temp_Dir&) = delete;

  // Creates `prefix` followed by a new uuid ("/tmp/tmp_sql-" gives
  // "/tmp/tmp_sql-<32 hex digits>"). False, logged, when no uuid can be had
  // or mkdir fails (an existing name is never reused).
  bool create(const std::string& prefix);

  // The path of a new file `name` in the directory, created exclusively
  // (no link followed) with mode 0600 and remembered for removal; the
  // caller opens it with the flags returned by `create_flags`.
  std::string file_path(const std::string& name);
  static int create_flags();

  const std::string& path() const { return path_; }

  // Removes the remembered files and the directory; idempotent.
  void remove();

private:
  std::string path_;
  std::vector<std::string> files_;
};

#endif
