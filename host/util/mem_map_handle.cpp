/*
 * Maps a regular file shared, creating or extending it first when the caller may, and keeps only
 * the address and size. The descriptor is closed once mmap has taken its own reference to the
 * file.
 */
#include "host/util/mem_map_handle.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int Mem_Map_Base::open(const std::string& path, std::size_t size, bool create, bool writable,
                       mode_t mode)
{
  close();
  int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW;
  if (create)
    flags |= O_CREAT;
  int fd = ::open(path.c_str(), flags, mode);
  if (fd < 0)
    return -1;
  struct stat st;
  int rc = ::fstat(fd, &st);
  if (rc == 0 && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    rc = -1;
  }
  if (rc == 0 && static_cast<std::size_t>(st.st_size) < size) {
    // A mapping beyond the end of a file faults on access: refuse a short
    // file unless it may be extended.
    if (create && writable) {
      rc = ::ftruncate(fd, static_cast<off_t>(size));
    } else {
      errno = EINVAL;
      rc = -1;
    }
  }
  void* addr = MAP_FAILED;
  if (rc == 0)
    addr = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  // errno from a failed fstat, ftruncate or mmap is kept across close so the caller sees the real
  // cause.
  int saved = errno;
  ::close(fd);
  if (addr == MAP_FAILED) {
    errno = saved;
    return -1;
  }
  addr_ = addr;
  size_ = size;
  return 0;
}

void Mem_Map_Base::close()
{
  // size_ is set and cleared together with addr_, so munmap gets the length that was mapped.
  if (addr_ != nullptr)
    ::munmap(addr_, size_);
  addr_ = nullptr;
  size_ = 0;
}
