#include "host/util/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

int File_Lock::acquire(const std::string& path) { return lock(path, true); }

int File_Lock::tryacquire(const std::string& path) { return lock(path, false); }

int File_Lock::lock(const std::string& path, bool wait)
{
  if (held()) {
    errno = EDEADLK;  // a second lock through one object would be a no-op, not a lock
    return -1;
  }
  int const fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return -1;
  int rc;
  do
    rc = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int const saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  fd_ = fd;
  return 0;
}

void File_Lock::release()
{
  if (fd_ < 0)
    return;
  // Closing the only descriptor of the open file drops its lock.
  ::close(fd_);
  fd_ = -1;
}
