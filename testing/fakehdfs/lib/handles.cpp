/*
 * Entry checks and fault firing shared by the libhdfs entry points. begin_call reloads the
 * control, sleeps the configured latency, and rejects calls on closed or broken cores or on a
 * NameNode that is not active; it then hands off to apply_call_faults. begin_path_call adds
 * parsing relative to /user/<user> and resolution against the layout and snapshot index.
 * fire_fault consumes a fault and either blocks until the test deletes a marker file or sets
 * errno. For kEinternal it also marks the core broken, which later fails begin_call and
 * writer_alive for every handle sharing that core.
 */
#include "testing/fakehdfs/lib/handles.h"

#include "testing/fakehdfs/store/namespace_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fakehdfs {

namespace {

bool namenode_active(const Control& control, const Core& core) {
  // An unknown NameNode id counts as not active.
  const Namenode* nn = control.namenode_by_id(core.namenode_id);
  return nn != nullptr && nn->state == "active";
}

}  // namespace

// Marks the call held and waits until the test removes the mark (bounded,
// so a test that forgets to release cannot hang the process).
void wait_until_released(const Cluster_Layout& layout, const std::string& id) {
  std::string const marker = layout.held_marker(id);
  int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  // If the marker cannot be created, the call is not held and goes on at once.
  if (fd < 0) return;
  ::close(fd);
  // Polls once per millisecond for at most 60000 rounds, about a minute. The unlink clears the
  // marker if the wait timed out.
  for (int waited_ms = 0; waited_ms < 60000 && ::access(marker.c_str(), F_OK) == 0; ++waited_ms)
    ::usleep(1000);
  ::unlink(marker.c_str());
}

bool fire_fault(Core& core, const Fault& f, const Hdfs_Path* file) {
  if (!core.cluster->consume_fault(f, file)) return false;
  if (f.hold) {
    core.cluster->flush_counters();
    wait_until_released(core.cluster->layout(), f.id);
    // The call resumes as if no fault had fired.
    return false;
  }
  // Only kEinternal breaks the connection; any other errno fails just this call.
  if (f.error == kEinternal) core.broken = true;
  core.cluster->flush_counters();
  errno = f.error;
  return true;
}

bool begin_call(hdfsFS fs, const char* op, const std::string& path,
                std::shared_ptr<const Control>& control, bool call_faults) {
  if (fs == nullptr || !fs->core) return fail_with(EINVAL, false);
  Core& core = *fs->core;
  control = core.cluster->control();
  if (control->latency_us > 0) ::usleep(static_cast<useconds_t>(control->latency_us));
  if (core.closed || core.broken || !namenode_active(*control, core)) {
    core.cluster->count("calls.rejected");
    return fail_with(kEinternal, false);
  }
  return !call_faults || apply_call_faults(core, op, path, control);
}

bool apply_call_faults(Core& core, const char* op, const std::string& path,
                       std::shared_ptr<const Control>& control) {
  if (control->faults.empty()) return true;
  Fault_Decision d = core.cluster->check_faults(*control, op, path, false);
  if (d.fire_now) {
    Hdfs_Path p;
    int err = 0;
    // The path is already absolute, so "/" as the base only normalises it. If parsing fails, the
    // fault fires with no file.
    bool have_path = !path.empty() && parse_hdfs_path(path, "/", p, err);
    if (fire_fault(core, d.fault, have_path ? &p : nullptr)) return false;
    // Reloaded so later checks in this call see the consumption.
    control = core.cluster->control();
  }
  return true;
}

bool resolve_call_path(Core& core, const Hdfs_Path& p, bool mutates, Location& loc) {
  if (!resolve_path(core, p, loc)) {
    // For example, mkdir of "/a/.snapshot/x" where "/a" has no such snapshot fails with EINVAL
    // instead of resolve's error.
    if (mutates && std::find(p.parts.begin(), p.parts.end(), ".snapshot") != p.parts.end())
      return fail_with(EINVAL, false);
    return false;
  }
  if (mutates && loc.read_only) return fail_with(EACCES, false);
  return true;
}

bool begin_path_call(hdfsFS fs, const char* op, const char* path, bool mutates,
                     std::shared_ptr<const Control>& control, Location& loc) {
  if (fs == nullptr || !fs->core) return fail_with(EINVAL, false);
  Hdfs_Path p;
  if (!parse_user_path(*fs->core, path, p)) return false;
  if (!begin_call(fs, op, p.str(), control)) return false;
  return resolve_call_path(*fs->core, p, mutates, loc);
}

void hold_point(Core& core, const Control& control, const char* op, const Hdfs_Path& path) {
  for (const Fault& f : control.faults)
    if (f.hold && f.op == op && (f.path.empty() || path_within(path.str(), f.path))) {
      fire_fault(core, f, &path);
      return;
    }
}

bool parse_user_path(const Core& core, const char* path, Hdfs_Path& out) {
  if (path == nullptr || *path == '\0') return fail_with(EINVAL, false);
  int err = 0;
  // For user "alice", "x" resolves to "/user/alice/x".
  if (!parse_hdfs_path(path, "/user/" + core.user, out, err)) return fail_with(err, false);
  return true;
}

bool resolve_path(Core& core, const Hdfs_Path& p, Location& out) {
  int err = 0;
  auto index = core.cluster->snapshot_index();
  if (!resolve(core.cluster->layout(), *index, p, out, err)) return fail_with(err, false);
  return true;
}

bool writer_alive(const void* file, const Control& control) {
  // The lease holder is the hdfsFile_internal that open_file passed to take_lease.
  auto f = static_cast<const hdfsFile_internal*>(file);
  if (f->core->closed || f->core->broken) return false;
  return namenode_active(control, *f->core);
}

}  // namespace fakehdfs
