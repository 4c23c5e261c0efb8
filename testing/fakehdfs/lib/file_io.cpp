// File entry points: open, close, read, write, seek, flush.
//
// A writer's bytes become visible to the NameNode (the file's length on
// disk) when they are acknowledged: at once by default, or in whole units of
// "rpc"."ack_bytes" plus at every flush and close. Bytes not acknowledged
// when the connection breaks are lost, as a real pipeline loses the packets
// in flight.

#include "testing/fakehdfs/lib/handles.h"
#include "testing/fakehdfs/lib/permissions.h"
#include "testing/fakehdfs/store/fs_util.h"
#include "testing/fakehdfs/store/namespace_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

using namespace fakehdfs;

namespace {

using Mode = hdfsFile_internal::Mode;

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Writes the acknowledged part of the unacknowledged bytes to disk: all of
// them with `all`, otherwise up to the last multiple of `ack_bytes`.
bool acknowledge(hdfsFile f, int64_t ack_bytes, bool all) {
  int64_t on_disk = f->accepted - static_cast<int64_t>(f->unacked.size());
  int64_t target = all || ack_bytes <= 0 ? f->accepted : f->accepted / ack_bytes * ack_bytes;
  if (target <= on_disk) return true;
  size_t n = static_cast<size_t>(target - on_disk);
  if (!write_all(f->fd, f->unacked.data(), n)) return false;
  f->unacked.erase(0, n);
  return true;
}

// Takes `n` bytes into the pipeline: to disk when acknowledged at once,
// otherwise into the unacknowledged buffer.
bool accept_bytes(hdfsFile f, const char* p, size_t n, int64_t ack_bytes) {
  f->accepted += static_cast<int64_t>(n);
  if (ack_bytes <= 0) return write_all(f->fd, p, n);
  f->unacked.append(p, n);
  return acknowledge(f, ack_bytes, false);
}

// Counts the bytes a writer's client was told were written that the file
// does not hold when the writer goes: what the broken pipeline lost.
void count_lost(hdfsFile f) {
  struct stat st;
  if (f->mode == Mode::Read || f->fd < 0 || ::fstat(f->fd, &st) != 0) return;
  if (f->length > st.st_size) f->core->cluster->count("bytes.lost", f->length - st.st_size);
}

// Forgets a file handle. A writer that did not complete its file leaves its
// lease to be recovered.
void release(hdfsFile f, bool completed = true) {
  Cluster_State& cluster = *f->core->cluster;
  if (f->mode != Mode::Read) {
    if (completed)
      cluster.release_lease(f->path_text, f);
    else
      cluster.orphan_lease(f->path_text, f);
  }
  if (f->moved > 0) cluster.count(f->mode == Mode::Read ? "bytes.read" : "bytes.written", f->moved);
  if (f->fd >= 0) ::close(f->fd);
  delete f;
}

enum class Open_For { Read, Append, Write };

// Reading needs read on the file, appending write on it; creating (or
// replacing) needs write on the directory it goes into, and on the file
// when there is one.
bool may_open(Core& core, const Control& control, const Hdfs_Path& p, Open_For how) {
  if (how == Open_For::Read) return may_access(core, control, p, ACCESS_READ);
  if (!may_access(core, control, p, ACCESS_WRITE)) return false;
  return how == Open_For::Append || may_change_in_parent(core, control, p, ACCESS_WRITE | ACCESS_EXECUTE);
}

hdfsFile open_file(hdfsFS fs, const char* path, int flags, short replication, tSize blocksize) {
  std::shared_ptr<const Control> control;
  Hdfs_Path p;
  if (fs == nullptr || !fs->core) return fail_with<hdfsFile>(EINVAL, nullptr);
  Core& core = *fs->core;
  if (!parse_user_path(core, path, p)) return nullptr;
  if (!begin_call(fs, "open", p.str(), control)) return nullptr;
  int acc = flags & O_ACCMODE;
  if (acc == O_RDWR) return fail_with<hdfsFile>(ENOTSUP, nullptr);
  Location loc;
  if (!resolve_path(core, p, loc)) return nullptr;
  if (!may_open(core, *control, p, acc == O_RDONLY ? Open_For::Read
                                                    : (flags & O_APPEND) ? Open_For::Append : Open_For::Write))
    return nullptr;

  auto f = new (std::nothrow) hdfsFile_internal;
  if (f == nullptr) return fail_with<hdfsFile>(ENOMEM, nullptr);
  f->core = fs->core;
  f->path = p;
  f->path_text = p.str();
  Cluster_State& cluster = *core.cluster;

  if (acc == O_RDONLY) {
    f->mode = Mode::Read;
    struct stat st;
    if (loc.kind == Location::Kind::Snapshot_List ||
        (f->fd = ::open(loc.data.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
      delete f;
      return fail_with<hdfsFile>(ENOENT, nullptr);  // FileNotFoundException
    }
    if (::fstat(f->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      release(f);
      return fail_with<hdfsFile>(ENOENT, nullptr);  // "Path is not a file"
    }
    // A reader sees the length the NameNode reported when it opened: bytes
    // appended later need a new open, and its end needs no read to find.
    f->length = st.st_size;
    cluster.count("open.read");
    return f;
  }

  f->mode = (flags & O_APPEND) ? Mode::Append : Mode::Write;
  if (loc.read_only) {
    delete f;
    return fail_with<hdfsFile>(EACCES, nullptr);  // a snapshot is read-only
  }
  struct stat st;
  bool exists = ::stat(loc.data.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    int err = f->mode == Mode::Append ? ENOENT : EEXIST;
    delete f;
    return fail_with<hdfsFile>(err, nullptr);
  }
  if (f->mode == Mode::Append && !exists) {
    delete f;
    return fail_with<hdfsFile>(ENOENT, nullptr);
  }
  if (!cluster.take_lease(f->path_text, f, [&control](const void* holder) {
        return writer_alive(holder, *control);
      })) {
    delete f;
    return fail_with<hdfsFile>(kEinternal, nullptr);  // AlreadyBeingCreatedException
  }
  if (f->mode == Mode::Write) {
    Op_Result r = make_directories(cluster.layout(), control->defaults, p.parent(), core.user,
                                   [&](const Hdfs_Path& dir) { hold_point(core, *control, "mkdir", dir); });
    if (!r.ok()) {
      cluster.release_lease(f->path_text, f);
      delete f;
      return fail_with<hdfsFile>(r.err, nullptr);
    }
    {
      // The new file and its attributes are one change: a chown right after
      // the create is never undone.
      Cluster_Lock lock(cluster.layout().dir(), cluster.layout().live_attrs(p));
      f->fd = ::open(loc.data.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (f->fd >= 0)
        record_new_file(cluster.layout(), control->defaults, p, core.user, replication, blocksize);
    }
    cluster.reset_high_water(f->path_text);
    cluster.count("open.write");
  } else {
    f->fd = ::open(loc.data.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    cluster.count("open.append");
  }
  if (f->fd < 0) {
    int err = errno == ENOENT ? ENOENT : kEinternal;
    release(f);
    return fail_with<hdfsFile>(err, nullptr);
  }
  if (::fstat(f->fd, &st) == 0) f->length = f->accepted = st.st_size;
  return f;
}

tSize write_file(hdfsFS fs, hdfsFile f, const void* buffer, tSize length) {
  if (fs == nullptr || f == nullptr) return fail_with<tSize>(EBADF, -1);
  if (f->mode == Mode::Read) return fail_with<tSize>(EBADF, -1);
  if (length < 0 || (buffer == nullptr && length > 0)) return fail_with<tSize>(EINVAL, -1);
  if (length == 0) return 0;
  std::shared_ptr<const Control> control;
  if (!begin_call(fs, "write", f->path_text, control, false)) return -1;
  Core& core = *f->core;
  Cluster_State& cluster = *core.cluster;
  if (!cluster.holds_lease(f->path_text, f)) return fail_with<tSize>(kEinternal, -1);

  int64_t n = length;
  if (control->short_write > 0) n = std::min<int64_t>(n, control->short_write);
  Fault_Decision d;
  if (!control->faults.empty()) d = cluster.check_faults(*control, "write", f->path_text, true);
  if (d.fire_now && fire_fault(core, d.fault, &f->path)) {
    f->unacked.clear();
    return -1;
  }
  int64_t taken = 0;
  if (d.byte_budget >= 0 && n > d.byte_budget) {
    // The pipeline carries the bytes before the break, then the call fails.
    if (!accept_bytes(f, static_cast<const char*>(buffer), static_cast<size_t>(d.byte_budget),
                      control->ack_bytes))
      return fail_with<tSize>(kEinternal, -1);
    cluster.add_fault_bytes(d.fault.id, d.byte_budget);
    if (fire_fault(core, d.fault, &f->path)) {
      f->unacked.clear();
      return -1;
    }
    taken = d.byte_budget;  // consumed elsewhere meanwhile: write the rest too
  }
  if (!accept_bytes(f, static_cast<const char*>(buffer) + taken, static_cast<size_t>(n - taken),
                    control->ack_bytes))
    return fail_with<tSize>(kEinternal, -1);
  if (d.byte_budget >= 0) cluster.add_fault_bytes(d.fault.id, n - taken);

  int64_t start = f->length;
  int64_t end = start + n;
  cluster.record_write(f->path_text, start, end);
  f->length = end;
  f->moved += n;
  return static_cast<tSize>(n);
}

tSize read_file(hdfsFS fs, hdfsFile f, void* buffer, tSize length) {
  if (fs == nullptr || f == nullptr) return fail_with<tSize>(EBADF, -1);
  if (f->mode != Mode::Read) return fail_with<tSize>(EBADF, -1);
  if (length < 0 || (buffer == nullptr && length > 0)) return fail_with<tSize>(EINVAL, -1);
  if (length == 0) return 0;
  std::shared_ptr<const Control> control;
  if (!begin_call(fs, "read", f->path_text, control, false)) return -1;
  Cluster_State& cluster = *f->core->cluster;
  int64_t n = length;
  if (control->short_read > 0) n = std::min<int64_t>(n, control->short_read);
  Fault_Decision d;
  if (!control->faults.empty()) d = cluster.check_faults(*control, "read", f->path_text, true);
  if (d.fire_now && fire_fault(*f->core, d.fault, &f->path)) return -1;
  if (d.byte_budget > 0) n = std::min(n, d.byte_budget);
  n = std::min(n, std::max<int64_t>(f->length - f->position, 0));
  ssize_t r = 0;
  while (n > 0 && (r = ::read(f->fd, buffer, static_cast<size_t>(n))) < 0 && errno == EINTR) {
  }
  if (r < 0) return fail_with<tSize>(kEinternal, -1);
  f->position += r;
  if (d.byte_budget >= 0) cluster.add_fault_bytes(d.fault.id, r);
  f->moved += r;
  return static_cast<tSize>(r);
}

}  // namespace

extern "C" {

hdfsFile hdfsOpenFile(hdfsFS fs, const char* path, int flags, int bufferSize, short replication,
                      tSize blocksize) {
  (void)bufferSize;
  try {
    return open_file(fs, path, flags, replication, blocksize);
  } catch (...) {
    return fail_with<hdfsFile>(kEinternal, nullptr);
  }
}

int hdfsCloseFile(hdfsFS fs, hdfsFile file) {
  if (fs == nullptr || file == nullptr) return fail_with(EBADF, -1);
  if (file->mode == Mode::Read) {
    release(file);
    return 0;
  }
  // A writer's close completes the file on the NameNode; it fails, losing
  // the unacknowledged bytes, when the connection or the lease is gone.
  std::shared_ptr<const Control> control;
  Cluster_State& cluster = *file->core->cluster;
  bool ok = begin_call(fs, "close", file->path_text, control);
  int err = ok ? 0 : errno;
  if (ok && !cluster.holds_lease(file->path_text, file)) {
    ok = false;
    err = kEinternal;
  }
  if (ok && !acknowledge(file, 0, true)) {
    ok = false;
    err = kEinternal;
  }
  count_lost(file);
  release(file, ok);
  cluster.flush_counters();
  return ok ? 0 : fail_with(err, -1);
}

tSize hdfsRead(hdfsFS fs, hdfsFile file, void* buffer, tSize length) {
  try {
    return read_file(fs, file, buffer, length);
  } catch (...) {
    return fail_with<tSize>(kEinternal, -1);
  }
}

tSize hdfsWrite(hdfsFS fs, hdfsFile file, const void* buffer, tSize length) {
  try {
    return write_file(fs, file, buffer, length);
  } catch (...) {
    return fail_with<tSize>(kEinternal, -1);
  }
}

int hdfsSeek(hdfsFS fs, hdfsFile file, tOffset desiredPos) {
  if (fs == nullptr || file == nullptr || file->mode != Mode::Read) return fail_with(EBADF, -1);
  if (desiredPos < 0) return fail_with(EINVAL, -1);
  std::shared_ptr<const Control> control;
  if (!begin_call(fs, "seek", file->path_text, control)) return -1;
  if (desiredPos > file->length) return fail_with(kEinternal, -1);  // EOFException: cannot seek after EOF
  if (::lseek(file->fd, desiredPos, SEEK_SET) < 0) return fail_with(kEinternal, -1);
  file->position = desiredPos;
  return 0;
}

int hdfsFlush(hdfsFS fs, hdfsFile file) {
  if (fs == nullptr || file == nullptr) return fail_with(EBADF, -1);
  if (file->mode == Mode::Read) return 0;
  std::shared_ptr<const Control> control;
  if (!begin_call(fs, "flush", file->path_text, control)) return -1;
  if (!file->core->cluster->holds_lease(file->path_text, file)) return fail_with(kEinternal, -1);
  if (!acknowledge(file, 0, true)) return fail_with(kEinternal, -1);
  return 0;
}

}  // extern "C"
