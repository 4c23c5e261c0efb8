#ifndef HOST_MTF_CALLBACK_STAT_H
#define HOST_MTF_CALLBACK_STAT_H

// Status of one path as a backup callback reports it, and as the restore
// callbacks receive it back.

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace MTF {

struct Callback_Stat {
  Callback_Stat() { reset(); }

  void reset()
  {
    gid = uid = mode = dev = ino = nlink = rdev = size = blksize = blocks = 0;
    atime = mtime = ctime = 0;
    owner.clear();
    group.clear();
  }

  std::uint64_t gid;
  std::uint64_t uid;
  std::uint64_t mode;  // S_IFMT type bits plus permission bits
  std::uint64_t dev;
  std::uint64_t ino;
  std::uint64_t nlink;
  std::uint64_t rdev;
  std::uint64_t size;
  std::uint64_t blksize;
  std::uint64_t blocks;
  std::uint64_t atime;  // seconds since the epoch
  std::uint64_t mtime;
  std::uint64_t ctime;
  std::string owner;
  std::string group;
};

// True when `mode` (a Callback_Stat::mode) is a directory's.
inline bool is_dir_mode(std::uint64_t mode) { return (mode & S_IFMT) == S_IFDIR; }

}  // namespace MTF

#endif
