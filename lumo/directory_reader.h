#ifndef LUMO_DIRECTORY_READER_H
#define LUMO_DIRECTORY_READER_H

// One entry of a directory listing: its last path component and its status.

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <string>

template <typename C>
struct Directory_Entry_T {
  Directory_Entry_T() : reparse_types(0) { std::memset(&stat, 0, sizeof stat); }

  std::basic_string<C> name;
  struct stat stat;
  std::uint32_t reparse_types;
};

// What a listing appends to.
typedef std::list<Directory_Entry_T<char> > Directory_Entry_List;

#endif
