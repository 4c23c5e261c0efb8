#ifndef TESTING_FAKEHDFS_STORE_FS_UTIL_H
#define TESTING_FAKEHDFS_STORE_FS_UTIL_H

// Local file helpers of the fake cluster store. Every file the store
// replaces is written to a temporary name in the same directory and renamed
// into place, so readers in other processes see the old or the new content,
// never a mix.

#include <mutex>
#include <shared_mutex>
#include <initializer_list>
#include <string>

namespace fakehdfs {

// Whole content of a file; false (errno set) when it cannot be read.
bool read_text_file(const std::string& path, std::string& out);
// The same for `name` relative to the directory descriptor `dir_fd`.
bool read_text_file_at(int dir_fd, const std::string& name, std::string& out);

// Creates or replaces `path` atomically, creating missing parent directories.
bool write_file_atomic(const std::string& path, const std::string& content);

// Whether `path` is a directory (following symbolic links).
bool is_directory(const std::string& path);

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

// Lock over one cluster's shared files: an in-process lock plus flock(2)
// on "<cluster>/lock", so threads and processes (the Python peer uses the
// same file, always exclusively) take turns. Changes of the whole cluster
// (control, snapshots, deletes) hold it exclusively. A read-modify-write of
// one entry's own file (its attributes, or counters.json) holds it shared
// and that entry exclusively: in-process by a mutex of a fixed set, across
// processes by an OFD lock (fcntl F_OFD_SETLKW) on one byte of the same
// file, chosen by the entry; so clients that change different entries go
// on in parallel, as a NameNode serves them. Not reentrant.
class Cluster_Lock {
public:
  // The whole cluster.
  explicit Cluster_Lock(const std::string& cluster_dir);
  // One entry, named by its file (an attribute file, the counters file).
  Cluster_Lock(const std::string& cluster_dir, const std::string& entry_file);
  // Two entries (the one a file's rename leaves and the one it takes),
  // each lock taken in one fixed order, so two such locks never wait for
  // each other.
  Cluster_Lock(const std::string& cluster_dir, const std::string& entry_file,
               const std::string& other_entry_file);
  ~Cluster_Lock();
  Cluster_Lock(const Cluster_Lock&) = delete;
  // The byte of "lock" that changes of `entry_file` lock across processes.
  static long entry_byte(const std::string& entry_file);
  // Whether changes of the two entries wait for each other: they share a
  // byte of "lock", or the mutex that orders this process's own changes
  // (fewer mutexes than bytes, so two bytes may share one).
  static bool share_turns(const std::string& entry_file, const std::string& other_entry_file);
  Cluster_Lock& operator=(const Cluster_Lock&) = delete;

private:
  int open_lock_file(const std::string& cluster_dir);
  // The shared hold of the lock file and its `bytes` (ascending, without
  // repeats), across processes.
  void lock_entry_bytes(const std::string& cluster_dir, std::initializer_list<long> bytes);

  std::unique_lock<std::shared_mutex> whole_;
  std::shared_lock<std::shared_mutex> shared_;
  std::unique_lock<std::mutex> entry_;
  std::unique_lock<std::mutex> other_entry_;
  int fd_ = -1;
};

}  // namespace fakehdfs

#endif
