#ifndef HOST_UTIL_MEM_MAP_HANDLE_H
#define HOST_UTIL_MEM_MAP_HANDLE_H

// A record of type T shared between processes through a file of SIZE bytes
// mapped by each of them. PATH_CONF names the file: PATH_CONF(name, create,
// mode) builds its path (creating the directory when asked) and offers
// c_str(). The record is used in place: its fields must be plain data or
// lock-free atomics (address-free, so valid across processes).
//
//   Mem_Map_Handle<Job_Activity, Job_Activity_Path_Conf, 4096> act;
//   if (act.open(def_id, false, true, 0750) == 0 && act->magic == ...) ...

#include <ace/Log_Msg.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <type_traits>

template <class T, class PATH_CONF, std::size_t SIZE>
class Mem_Map_Handle {
  static_assert(sizeof(T) <= SIZE, "the record must fit the mapping");
  static_assert(std::is_standard_layout<T>::value, "the record is shared as raw memory");

public:
  Mem_Map_Handle() = default;
  ~Mem_Map_Handle() { close(); }

  Mem_Map_Handle(const Mem_Map_Handle&) = delete;
  Mem_Map_Handle& operator=(const Mem_Map_Handle&) = delete;

  // Maps the record named `name` (a plain file name: no '/', not "." or
  // ".."). `create`: make the file (zero-filled) when it does not exist;
  // otherwise it must. `writable`: map it for writing too. `mode`: of the
  // directory made for it (the file itself gets the same bits without
  // execute). 0 on success; -1 with errno set (and a log line) otherwise.
  int open(const char* name, bool create, bool writable, mode_t mode)
  {
    close();
    if (!plain_name(name)) {
      ACE_ERROR((LM_ERROR, "%N:%l Refusing to map a shared record: not a plain name.\n"));
      errno = EINVAL;
      return -1;
    }
    PATH_CONF path(name, create, mode);
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW;
    if (create)
      flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, mode & 0666);
    if (fd < 0)
      return fail("open", path.c_str());
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = errno != 0 ? errno : EINVAL;
      return fail("inspect", path.c_str());
    }
    if (static_cast<std::size_t>(st.st_size) < SIZE) {
      if (!(create && writable) || ::ftruncate(fd, static_cast<off_t>(SIZE)) != 0) {
        int const e = errno;
        ::close(fd);
        errno = e != 0 ? e : EINVAL;
        return fail("size", path.c_str());
      }
    }
    void* addr = ::mmap(nullptr, SIZE, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    int const e = errno;
    ::close(fd);
    if (addr == MAP_FAILED) {
      errno = e;
      return fail("map", path.c_str());
    }
    addr_ = addr;
    return 0;
  }

  void close()
  {
    if (addr_ != nullptr)
      ::munmap(addr_, SIZE);
    addr_ = nullptr;
  }

  explicit operator bool() const { return addr_ != nullptr; }
  T* get() const { return static_cast<T*>(addr_); }
  T* operator->() const { return get(); }

private:
  static bool plain_name(const char* name)
  {
    return name != nullptr && *name != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0
           && std::strcmp(name, "..") != 0;
  }

  static int fail(const char* step, const char* path)
  {
    int const e = errno;
    ACE_ERROR((LM_ERROR, "%N:%l Failed to %s shared record '%s', errno=%d, %m.\n", step, path, e));
    errno = e;
    return -1;
  }

  void* addr_ = nullptr;
};

#endif
