#ifndef TESTING_FAKEHDFS_STORE_FS_UTIL_H
#define TESTING_FAKEHDFS_STORE_FS_UTIL_H

// Local file helpers of the fake cluster store. Every file the store
// replaces is written to a temporary name in the same directory and renamed
// into place, so readers in other processes see the old or the new content,
// never a mix.

#include <mutex>
#include <string>

namespace fakehdfs {

// Whole content of a file; false (errno set) when it cannot be read.
bool read_text_file(const std::string& path, std::string& out);
// The same for `name` relative to the directory descriptor `dir_fd`.
bool read_text_file_at(int dir_fd, const std::string& name, std::string& out);

// Creates or replaces `path` atomically, creating missing parent directories.
bool write_file_atomic(const std::string& path, const std::string& content);

// mkdir -p; true when the directory exists afterwards.
bool make_dirs(const std::string& path, unsigned mode = 0755);

// rm -rf; true when nothing is left at `path`.
bool remove_tree(const std::string& path);

// Copies a file or directory tree, keeping modes and times. Other kinds of
// entries are skipped. `dst` must not exist.
bool copy_tree(const std::string& src, const std::string& dst);

// Copies one regular file (creating or truncating `dst`), keeping mode and times.
bool copy_file(const std::string& src, const std::string& dst);

std::string parent_dir(const std::string& path);

// Exclusive lock over one cluster's shared files (control, counters,
// attribute updates, snapshot index): an in-process mutex plus flock(2) on
// "<cluster>/lock", so threads and processes (the Python peer uses the same
// file) take turns. Not reentrant.
class Cluster_Lock {
public:
  explicit Cluster_Lock(const std::string& cluster_dir);
  ~Cluster_Lock();
  Cluster_Lock(const Cluster_Lock&) = delete;
  Cluster_Lock& operator=(const Cluster_Lock&) = delete;

private:
  std::unique_lock<std::mutex> guard_;
  int fd_ = -1;
};

}  // namespace fakehdfs

#endif
