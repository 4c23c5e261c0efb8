#ifndef HOST_UTIL_FILE_LOCK_H
#define HOST_UTIL_FILE_LOCK_H

// An exclusive lock that holds across processes: flock(2) on a lock file.
// The system drops it when its holder closes the file or dies, so a crashed
// holder never leaves it taken. The file is created when missing and never
// removed (a holder and a newcomer could otherwise lock two different
// files of one name). Its descriptor is close-on-exec, so a child program
// never inherits the lock and keeps it past its parent.
//
// flock belongs to the open file, not the process: two File_Lock objects on
// one path exclude each other inside one process too. One object is used
// by one thread at a time.

#include <string>

class File_Lock {
public:
  File_Lock() = default;
  ~File_Lock() { release(); }

  File_Lock(const File_Lock&) = delete;
  File_Lock& operator=(const File_Lock&) = delete;

  // Opens `path` (created with mode 0600 when missing) and takes the lock,
  // waiting while another holder has it. 0, or -1 with errno.
  int acquire(const std::string& path);
  // As acquire, but never waits: -1 with errno EWOULDBLOCK while another
  // holder has it.
  int tryacquire(const std::string& path);
  // Lets the lock go (nothing when not held).
  void release();
  bool held() const { return fd_ >= 0; }

private:
  int lock(const std::string& path, bool wait);

  int fd_ = -1;
};

#endif
