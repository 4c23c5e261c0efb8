#ifndef HOST_MTF_SET_DIR_H
#define HOST_MTF_SET_DIR_H

// The directory of one backup set inside its storage pool: the pool's
// directory followed by the set's uri prefix. Every component of the prefix
// is opened relative to the one before without following symbolic links, and
// "." and ".." (and names holding a NUL) are refused, so nothing a request
// carries can lead the writer or reader out of the pool. Files are named by
// single components only.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace MTF {

class Set_Dir {
public:
  Set_Dir() : fd_(-1) {}
  ~Set_Dir();

  Set_Dir(const Set_Dir&) = delete;
  Set_Dir& operator=(const Set_Dir&) = delete;

  // The pool directory must exist; with `create` missing prefix components
  // are made. False with a log line otherwise.
  bool open(const std::string& pool_dir, const std::string& prefix, bool create);

  // Where the set lives, for messages.
  const std::string& path() const { return path_; }

  // A new or emptied file for writing; -1 with errno.
  int create_file(const std::string& name);
  // An existing file for reading; -1 with errno.
  int open_file(const std::string& name);
  // Gives `from` the name `to`, never replacing an existing `to`.
  bool publish(const std::string& from, const std::string& to);
  void remove(const std::string& name);
  // Size of a file, -1 when it cannot be had.
  std::int64_t file_size(const std::string& name);
  bool sync();

  // Tests only: the call `sync` makes instead of fsync(2) (NULL: fsync), so
  // that the last step of a backup can fail on any file system.
  static void sync_call(int (*call)(int fd));

private:
  int fd_;
  std::string path_;
};

}  // namespace MTF

#endif
