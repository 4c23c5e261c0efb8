#include "testing/fakehdfs/store/namespace_ops.h"

#include "testing/fakehdfs/store/fs_util.h"
#include "testing/fakehdfs/store/snapshots.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fakehdfs {

namespace {

Op_Result fail(int err, const std::string& exception, const std::string& message) {
  Op_Result r;
  r.err = err;
  r.exception = exception;
  r.message = message;
  return r;
}

bool is_empty_dir(const std::string& local) {
  DIR* d = ::opendir(local.c_str());
  if (d == nullptr) return true;
  bool empty = true;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    empty = false;
    break;
  }
  ::closedir(d);
  return empty;
}

}  // namespace

std::string group_of(const Cluster_Layout& layout, const Defaults& defaults, const Hdfs_Path& dir) {
  Attrs a;
  read_attrs(layout.live_attrs(dir), a);
  return a.group.empty() ? defaults.group : a.group;
}

namespace {

Op_Result not_a_directory(const Hdfs_Path& p, bool last) {
  if (last)
    return fail(EEXIST, "FileAlreadyExistsException", "Path is not a directory: " + p.str());
  return fail(ENOTDIR, "ParentNotDirectoryException", "Parent path is not a directory: " + p.str());
}

}  // namespace

Op_Result make_directories(const Cluster_Layout& layout, const Defaults& defaults,
                           const Hdfs_Path& p, const std::string& owner,
                           const std::function<void(const Hdfs_Path&)>& before_create) {
  Hdfs_Path cur;
  for (size_t i = 0; i < p.parts.size(); ++i) {
    Hdfs_Path parent = cur;
    cur = cur.child(p.parts[i]);
    bool const last = i + 1 == p.parts.size();
    std::string local = layout.live_data(cur);
    struct stat st;
    if (::stat(local.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return not_a_directory(cur, last);
    }
    if (before_create) before_create(cur);
    Cluster_Lock lock(layout.dir(), layout.live_attrs(cur));
    if (::mkdir(local.c_str(), 0755) != 0) {
      if (errno != EEXIST) return fail(kEinternal, "IOException", std::strerror(errno));
      if (::stat(local.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return not_a_directory(cur, last);
    }
    Attrs a;
    a.owner = owner;
    a.group = group_of(layout, defaults, parent);
    write_attrs(layout.live_attrs(cur), a);
  }
  return Op_Result();
}

bool record_new_file(const Cluster_Layout& layout, const Defaults& defaults, const Hdfs_Path& p,
                     const std::string& owner, int replication, int64_t block_size) {
  Attrs a;
  a.owner = owner;
  a.group = group_of(layout, defaults, p.parent());
  if (replication > 0) a.replication = replication;
  if (block_size > 0) a.block_size = block_size;
  return write_attrs(layout.live_attrs(p), a);
}

Op_Result delete_path(const Cluster_Layout& layout, const Hdfs_Path& p, bool recursive) {
  if (p.parts.empty()) return fail(ENOENT, "", "Deleting the root is not allowed");
  std::string local = layout.live_data(p);
  struct stat st;
  if (::lstat(local.c_str(), &st) != 0)
    return fail(ENOENT, "FileNotFoundException", "File does not exist: " + p.str());
  bool dir = S_ISDIR(st.st_mode);
  if (dir && !recursive && !is_empty_dir(local))
    return fail(kEinternal, "PathIsNotEmptyDirectoryException",
                "`" + p.str() + " is non empty': Directory is not empty");
  Cluster_Lock lock(layout.dir());
  Snapshot_Index index;
  load_snapshot_index(layout, index);
  bool index_changed = false;
  for (auto it = index.dirs.begin(); it != index.dirs.end();) {
    Hdfs_Path sp;
    int err = 0;
    if (parse_hdfs_path(it->path, "/", sp, err) && sp.within(p)) {
      if (!it->snapshots.empty())
        return fail(kEinternal, "SnapshotException",
                    "The directory " + it->path + " cannot be deleted since " + it->path +
                        " is snapshottable and already has snapshots");
      it = index.dirs.erase(it);
      index_changed = true;
      continue;
    }
    ++it;
  }
  if (!remove_tree(local))
    return fail(kEinternal, "IOException", "Cannot delete " + p.str());
  remove_tree(layout.live_meta_dir(p));
  ::unlink(layout.live_attrs(p).c_str());
  if (index_changed) save_snapshot_index(layout, index);
  return Op_Result();
}

}  // namespace fakehdfs
