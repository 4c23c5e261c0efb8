#ifndef HOST_MTF_FORMAT_CATALOG_RECORD_H
#define HOST_MTF_FORMAT_CATALOG_RECORD_H

// One entry of a backup set's catalog (also the writer's spool of entries
// still to store). Layout of a record body, little-endian:
//   type u8 ('D' directory, 'F' file, 'L' symbolic link) | 3 bytes 0
//   gid uid mode dev ino nlink rdev size blksize blocks atime mtime ctime (u64 each)
//   data offset | data stored length | data length | data XXH3-64 (u64 each)
//   path, owner, group, link target lengths (u32 each), then those bytes.
// For a file, the data sits at `offset` in the channel's data file and takes
// `stored` bytes there (chunk headers included); `length` bytes of it were
// read from the source, whose status said `st.size`.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/mtf/callback_stat.h"

namespace MTF {
namespace format {

enum Entry_Type : unsigned char { ENTRY_DIR = 'D', ENTRY_FILE = 'F', ENTRY_LINK = 'L' };

struct Data_Ref {
  Data_Ref() : offset(0), stored(0), length(0), hash(0) {}

  std::uint64_t offset;
  std::uint64_t stored;
  std::uint64_t length;
  std::uint64_t hash;
};

struct Catalog_Entry {
  Catalog_Entry() : type(ENTRY_FILE) {}

  Entry_Type type;
  Callback_Stat st;
  std::string path;
  std::string link;
  Data_Ref data;
};

// Appends the record body of `e` to `out`.
void encode_entry(const Catalog_Entry& e, std::string& out);

// Reads a record body; false when it is malformed (lengths that do not add
// up, an unknown type, an empty path or one holding a NUL byte).
bool decode_entry(const char* body, std::size_t size, Catalog_Entry& e);

}  // namespace format
}  // namespace MTF

#endif
