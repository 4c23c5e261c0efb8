#ifndef TESTING_FAKEHDFS_STORE_ATTRS_H
#define TESTING_FAKEHDFS_STORE_ATTRS_H

// HDFS attributes kept beside the data: owner, group, permission,
// replication and block size live in one small JSON file per entry; times
// and lengths are the local file's own.

#include "testing/fakehdfs/store/json.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace fakehdfs {

// Stored attributes; unset fields (empty, -1) fall back to the defaults.
struct Attrs {
  std::string owner;
  std::string group;
  int permission = -1;
  int replication = -1;
  int64_t block_size = -1;

  static Attrs from_json(const Json& j);
  Json to_json() const;
};

// The cluster-wide defaults ("defaults" of control.json).
struct Defaults {
  std::string owner = "hdfs";
  std::string group = "supergroup";
  int file_permission = 0644;
  int dir_permission = 0755;
  int replication = 3;
  int64_t block_size = 134217728;

  static Defaults from_json(const Json& j);
};

// False when the file is missing or unreadable (`out` left default).
bool read_attrs(const std::string& file, Attrs& out);
// The same for `name` relative to the directory descriptor `dir_fd`.
bool read_attrs_at(int dir_fd, const std::string& name, Attrs& out);
bool write_attrs(const std::string& file, const Attrs& attrs);

// What a NameNode reports for one entry.
struct Entry_Status {
  bool is_dir = false;
  int64_t length = 0;
  int64_t mtime_ms = 0;
  int64_t atime_ms = 0;
  std::string owner;
  std::string group;
  int permission = 0;
  int replication = 0;
  int64_t block_size = 0;
  int64_t file_id = 0;
};

// Status of the local entry `data` with attributes from `attrs_file`;
// fails with errno ENOENT when `data` does not exist.
bool stat_entry(const std::string& data, const std::string& attrs_file, const Defaults& defaults,
                Entry_Status& out, int& err);

// What a NameNode reports for the local entry `st` with attributes `a`.
void fill_status(const struct stat& st, const Attrs& a, const Defaults& defaults,
                 Entry_Status& out);

// "644" <-> 0644.
std::string permission_text(int mode);
int parse_permission(const std::string& text, int def);

}  // namespace fakehdfs

#endif
