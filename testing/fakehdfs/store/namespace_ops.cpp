#include "testing/fakehdfs/store/namespace_ops.h"

#include "testing/fakehdfs/store/fs_util.h"
#include "testing/fakehdfs/store/snapshots.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Whether the snapshottable directory `d` is `p` or lies below it; `dir`
// gets its path.
bool lies_within(const Snapshottable_Dir& d, const Hdfs_Path& p, Hdfs_Path& dir) {
  int err = 0;
  return parse_hdfs_path(d.path, "/", dir, err) && dir.within(p);
}

// The snapshottable directory at or below `p` that has snapshots, if any:
// the NameNode neither deletes nor renames such a subtree.
const Snapshottable_Dir* holding_snapshots(const Snapshot_Index& index, const Hdfs_Path& p) {
  for (const auto& d : index.dirs) {
    Hdfs_Path dir;
    if (!d.snapshots.empty() && lies_within(d, p, dir)) return &d;
  }
  return nullptr;
}

Op_Result snapshots_refusal(const std::string& dir) {
  return fail(kEinternal, "SnapshotException",
              "The directory " + dir + " cannot be deleted since " + dir +
                  " is snapshottable and already has snapshots");
}

// FileSystem#rename answering false, which libhdfs reports as EIO; the
// message is the NameNode's log line.
Op_Result answered_false(const Hdfs_Path& src, const Hdfs_Path& dst, const std::string& why) {
  return fail(EIO, "", "failed to rename " + src.str() + " to " + dst.str() + " because " + why);
}

// ParentNotDirectoryException when an ancestor of `p` is a file; a missing
// one ends the walk (what is below it is missing too).
Op_Result check_ancestors(const Cluster_Layout& layout, const Hdfs_Path& p) {
  Hdfs_Path cur;
  for (size_t i = 0; i + 1 < p.parts.size(); ++i) {
    cur = cur.child(p.parts[i]);
    struct stat st;
    if (::stat(layout.live_data(cur).c_str(), &st) != 0) break;
    if (!S_ISDIR(st.st_mode)) return not_a_directory(cur, false);
  }
  return Op_Result();
}

// Renames `from` to `to` when `from` exists, making `to`'s parent when it
// is missing; `moved` (when given) tells whether it existed. Tried first as
// it mostly goes: every rename of a restore passes here.
bool move_if_present(const std::string& from, const std::string& to, bool* moved = nullptr) {
  if (moved != nullptr) *moved = true;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != ENOENT) return false;
  if (::access(from.c_str(), F_OK) != 0) {
    if (moved != nullptr) *moved = false;
    return true;
  }
  return make_dirs(parent_dir(to)) && ::rename(from.c_str(), to.c_str()) == 0;
}

// Moves the attributes of `src` to the places of `dst`: the directory of
// its children's attributes first, then its own file, so that each moves
// once however the layout nests them.
bool move_attributes(const Cluster_Layout& layout, const Hdfs_Path& src, const Hdfs_Path& dst) {
  return move_if_present(layout.live_meta_dir(src), layout.live_meta_dir(dst)) &&
         move_if_present(layout.live_attrs(src), layout.live_attrs(dst));
}

// Moves `src`'s own attribute file to `dst`'s place, replacing a stale one
// there in the same rename; where `src` has none (its attributes are the
// defaults), a stale one is removed.
bool move_own_attributes(const Cluster_Layout& layout, const Hdfs_Path& src, const Hdfs_Path& dst) {
  std::string const to = layout.live_attrs(dst);
  bool moved = false;
  if (!move_if_present(layout.live_attrs(src), to, &moved)) return false;
  if (!moved) ::unlink(to.c_str());
  return true;
}

// Removes the attributes kept at the places of `p`'s.
void forget_attributes(const Cluster_Layout& layout, const Hdfs_Path& p) {
  remove_tree(layout.live_meta_dir(p));
  ::unlink(layout.live_attrs(p).c_str());
}

// Moves a file's entry `src` to the free place `dst` in one step, as the
// NameNode does, however the process ends: its attribute file is first
// linked at `dst`'s place (under a short name of this thread's that no
// entry's attribute file can have, then renamed over whatever stale one
// lies there), then the data moves,
// which is the step that changes the name, and only then is the old
// attribute file unlinked. A process killed between any two leaves the file
// whole under one name with its own attributes; what it leaves at the
// other name's places is nobody's, and the next entry made there replaces
// it. A file without an attribute file (the defaults) takes none.
bool move_file_entry(const Cluster_Layout& layout, const Hdfs_Path& src, const Hdfs_Path& dst) {
  std::string const from = layout.live_attrs(src);
  std::string const to = layout.live_attrs(dst);
  std::string const linked = parent_dir(to) + "/::moving:" + std::to_string(::getpid()) + ":" +
                             std::to_string(static_cast<long>(::syscall(SYS_gettid)));
  bool const has_attrs = ::access(from.c_str(), F_OK) == 0;
  ::unlink(linked.c_str());
  bool const placed = has_attrs ? (make_dirs(parent_dir(to)) && ::link(from.c_str(), linked.c_str()) == 0 &&
                                   ::rename(linked.c_str(), to.c_str()) == 0)
                                : ::unlink(to.c_str()) == 0 || errno == ENOENT;
  if (!placed || ::rename(layout.live_data(src).c_str(), layout.live_data(dst).c_str()) != 0) {
    int const err = errno;
    ::unlink(linked.c_str());
    if (has_attrs)
      ::unlink(to.c_str());
    errno = err;
    return false;
  }
  if (has_attrs)
    ::unlink(from.c_str());
  return true;
}

// Moves the entry `src` (checked) to the free place `dst`. The attributes
// go first, so that the new name appears with them; whatever an entry
// removed from the tree directly left at `dst`'s places is nobody's and
// goes before. A local rename keeps the entry's times and sets its old and
// new parents', as the NameNode does. A file has no children's attributes
// and no snapshottable directory below it; a directory's snapshottable
// directories (none has snapshots) follow it.
Op_Result move_entry(const Cluster_Layout& layout, const Hdfs_Path& src, const Hdfs_Path& dst, bool is_dir) {
  if (!is_dir) {
    if (move_file_entry(layout, src, dst)) return Op_Result();
    return fail(kEinternal, "IOException", std::strerror(errno));
  }
  forget_attributes(layout, dst);
  bool const moved = move_if_present(layout.live_meta_dir(src), layout.live_meta_dir(dst)) &&
                     move_own_attributes(layout, src, dst) &&
                     ::rename(layout.live_data(src).c_str(), layout.live_data(dst).c_str()) == 0;
  if (!moved) {
    int const err = errno;
    move_attributes(layout, dst, src);  // back whatever moved
    return fail(kEinternal, "IOException", std::strerror(err));
  }
  Snapshot_Index index;
  load_snapshot_index(layout, index);
  bool index_changed = false;
  for (auto& d : index.dirs) {
    Hdfs_Path dir;
    if (!lies_within(d, src, dir)) continue;
    Hdfs_Path moved_dir = dst;
    moved_dir.parts.insert(moved_dir.parts.end(), dir.parts.begin() + static_cast<long>(src.parts.size()),
                           dir.parts.end());
    d.path = moved_dir.str();
    index_changed = true;
  }
  if (index_changed) save_snapshot_index(layout, index);
  return Op_Result();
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
  if (const Snapshottable_Dir* held = holding_snapshots(index, p)) return snapshots_refusal(held->path);
  // Snapshottable directories without snapshots go with the subtree.
  bool index_changed = false;
  for (auto it = index.dirs.begin(); it != index.dirs.end();) {
    Hdfs_Path sp;
    if (lies_within(*it, p, sp)) {
      it = index.dirs.erase(it);
      index_changed = true;
      continue;
    }
    ++it;
  }
  if (!remove_tree(local))
    return fail(kEinternal, "IOException", "Cannot delete " + p.str());
  forget_attributes(layout, p);
  if (index_changed) save_snapshot_index(layout, index);
  return Op_Result();
}

Hdfs_Path rename_target(const Cluster_Layout& layout, const Hdfs_Path& src, const Hdfs_Path& dst) {
  if (!src.parts.empty() && is_directory(layout.live_data(dst))) return dst.child(src.name());
  return dst;
}

namespace {

// The checks and the move of a rename, under a lock its caller holds. With
// `expected`, the caller holds only the entries of `src` and `expected` (a
// file's rename): when `src` is no longer a file or its target is another
// place, nothing is done and `retry` is set, for a rename under the whole
// cluster's lock.
Op_Result rename_locked(const Cluster_Layout& layout, const Hdfs_Path& src, const Hdfs_Path& dst,
                        const Hdfs_Path* expected, bool& retry) {
  retry = false;
  // The NameNode resolves the destination first, then checks the source,
  // then the place the source would take. Below a directory no ancestor
  // can be a file: the walk is only needed when the parent is none. Each
  // place is looked at once: every rename of a restore passes here.
  bool const dst_parent_is_dir = is_directory(layout.live_data(dst.parent()));
  if (!dst_parent_is_dir) {
    Op_Result r = check_ancestors(layout, dst);
    if (!r.ok()) return r;
  }
  struct stat src_st, st;
  if (src.parts.empty()) return answered_false(src, dst, "the source is the root");
  if (::lstat(layout.live_data(src).c_str(), &src_st) != 0)
    return answered_false(src, dst, "the source does not exist");
  bool const src_is_dir = S_ISDIR(src_st.st_mode);
  bool const dst_exists = ::stat(layout.live_data(dst).c_str(), &st) == 0;
  bool const into_dst = dst_exists && S_ISDIR(st.st_mode);
  Hdfs_Path const target = into_dst ? dst.child(src.name()) : dst;
  if (expected != nullptr && (src_is_dir || target.parts != expected->parts)) {
    retry = true;
    return Op_Result();
  }
  if (src_is_dir) {
    Snapshot_Index index;
    load_snapshot_index(layout, index);
    if (const Snapshottable_Dir* held = holding_snapshots(index, src)) return snapshots_refusal(held->path);
  }
  if (target.parts == src.parts) return Op_Result();
  if (target.within(src)) return answered_false(src, target, "the destination is below the source");
  if (into_dst ? ::lstat(layout.live_data(target).c_str(), &st) == 0 : dst_exists)
    return answered_false(src, target, "the destination exists");
  if (!into_dst && !dst_parent_is_dir)
    return answered_false(src, target, "the destination's parent does not exist");
  return move_entry(layout, src, target, src_is_dir);
}

}  // namespace

Op_Result rename_path(const Cluster_Layout& layout, const Hdfs_Path& src, const Hdfs_Path& dst) {
  // A file's rename changes two entries, and holds just those, as a create
  // or a chown holds its one: channels that restore files side by side
  // then do not wait for each other's renames. A directory's moves every
  // entry below it and holds the whole cluster.
  // Most move a file to a free name: that is tried first.
  bool retry = true;
  if (!src.parts.empty()) {
    Cluster_Lock lock(layout.dir(), layout.live_attrs(src), layout.live_attrs(dst));
    Op_Result r = rename_locked(layout, src, dst, &dst, retry);
    if (!retry) return r;
  }
  Cluster_Lock lock(layout.dir());
  return rename_locked(layout, src, dst, nullptr, retry);
}

}  // namespace fakehdfs
