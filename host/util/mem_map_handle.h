#ifndef HOST_UTIL_MEM_MAP_HANDLE_H
#define HOST_UTIL_MEM_MAP_HANDLE_H

// A record of type T kept in a file of `Size` bytes and mapped shared, so
// several processes that open the same name see one record. The file's
// location comes from Path_Conf_T::path(name, create_dir, mode, out).

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

// The untyped part: maps `size` bytes of the file at `path`.
class Mem_Map_Base {
public:
  Mem_Map_Base() : addr_(nullptr), size_(0) {}
  ~Mem_Map_Base() { close(); }

  Mem_Map_Base(const Mem_Map_Base&) = delete;
  Mem_Map_Base& operator=(const Mem_Map_Base&) = delete;

  // 0 on success, -1 with errno. Without `create` the file must exist and
  // have at least `size` bytes; with it, a missing file is made (zero
  // filled, permission bits `mode`) and a short one extended with zeros.
  // Without `writable` the mapping is read only. A mapping held before is
  // released first.
  int open(const std::string& path, std::size_t size, bool create, bool writable, mode_t mode);
  void close();

  void* addr() const { return addr_; }

private:
  void* addr_;
  std::size_t size_;
};

template <typename T, typename Path_Conf_T, std::size_t Size>
class Mem_Map_Handle {
  static_assert(sizeof(T) <= Size, "the record fits its mapping");

public:
  // 0 on success; -1 with errno (EINVAL for a name the path conf refuses).
  int open(const char* name, bool create, bool writable, mode_t mode)
  {
    std::string path;
    if (name == nullptr || !Path_Conf_T::path(name, create, mode, path)) {
      errno = EINVAL;
      return -1;
    }
    return map_.open(path, Size, create, writable, mode);
  }
  void close() { map_.close(); }

  explicit operator bool() const { return map_.addr() != nullptr; }
  T* get() const { return static_cast<T*>(map_.addr()); }
  T* operator->() const { return get(); }

private:
  Mem_Map_Base map_;
};

#endif
