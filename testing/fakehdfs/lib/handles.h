#ifndef TESTING_FAKEHDFS_LIB_HANDLES_H
#define TESTING_FAKEHDFS_LIB_HANDLES_H

// The objects behind libhdfs's opaque handles, and the checks every entry
// point makes before it touches the cluster.

#include "testing/fakehdfs/hdfs_api.h"
#include "testing/fakehdfs/lib/cluster_state.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace fakehdfs {

// One file-system instance: a connection to one NameNode as one user.
// Handles made without "force new instance" share it, as libhdfs's cached
// instances do, so disconnecting one closes it for all.
struct Core {
  Cluster_State* cluster = nullptr;
  std::string namenode_id;
  std::string uri_prefix;  // "hdfs://host:port"
  std::string user;
  std::string cache_key;   // empty when not cached
  std::atomic<bool> closed{false};
  std::atomic<bool> broken{false};
};

}  // namespace fakehdfs

struct hdfsBuilder {
  std::string namenode;
  tPort port = 0;
  std::string user;
  std::string ticket_cache;
  bool force_new = false;
  std::map<std::string, std::string> conf;
};

struct hdfs_internal {
  std::shared_ptr<fakehdfs::Core> core;
};

struct hdfsFile_internal {
  enum class Mode { Read, Write, Append };
  std::shared_ptr<fakehdfs::Core> core;
  Mode mode = Mode::Read;
  int fd = -1;
  fakehdfs::Hdfs_Path path;
  std::string path_text;
  int64_t length = 0;    // writers: file length the client was told it wrote;
                         // readers: the visible length when opened
  int64_t position = 0;  // readers: offset of the next read
  int64_t accepted = 0;  // writers: bytes taken into the pipeline (on disk + unacked)
  std::string unacked;   // writers: accepted bytes not yet acknowledged
  int64_t moved = 0;     // bytes read or written, counted at close
};

namespace fakehdfs {

// Sets errno and returns `result`.
template <typename T>
T fail_with(int err, T result) {
  errno = err;
  return result;
}

// Entry checks of a call on a connection: refreshes the control file,
// sleeps the configured latency, rejects the call with 255 when the
// connection is closed or broken or its NameNode is not active, then applies
// the call faults of `op`. On false errno is set.
// Reads and writes pass `call_faults` false: they check every fault
// themselves, byte-based ones included.
bool begin_call(hdfsFS fs, const char* op, const std::string& path,
                std::shared_ptr<const Control>& control, bool call_faults = true);

// The call faults of `op` on `path` (a normalised HDFS path): false, errno
// set, when one fired; `control` is reloaded after a fault was consumed.
bool apply_call_faults(Core& core, const char* op, const std::string& path,
                       std::shared_ptr<const Control>& control);

// Resolves a parsed path of a call. A call that `mutates` fails with
// EACCES on a snapshot path and with EINVAL on a ".snapshot" that is no
// snapshot path (a reserved name). Sets errno.
bool resolve_call_path(Core& core, const Hdfs_Path& p, bool mutates, Location& loc);

// Common start of a call on one path: the entry checks of `begin_call` for
// `op`, then the path parsed relative to the user's home and resolved by
// `resolve_call_path`. On false errno is set.
bool begin_path_call(hdfsFS fs, const char* op, const char* path, bool mutates,
                     std::shared_ptr<const Control>& control, Location& loc);

// Fires `f` on behalf of `core` (consuming it): breaks the connection for
// errno 255 and sets errno. False when it was consumed elsewhere, and for a
// hold fault, once the test released the call: the call then goes on.
bool fire_fault(Core& core, const Fault& f, const Hdfs_Path* file);

// The hold point of a namespace step `op` on `path` (a directory about to be
// created is "mkdir"): only a hold fault naming exactly that op fires here,
// so call counting of the other faults is unchanged.
void hold_point(Core& core, const Control& control, const char* op, const Hdfs_Path& path);

// Parses `path` relative to the user's home; sets errno on failure.
bool parse_user_path(const Core& core, const char* path, Hdfs_Path& out);

// Resolves `p` against the live tree and the snapshots; sets errno.
bool resolve_path(Core& core, const Hdfs_Path& p, Location& out);

// Whether a writer holding a lease may keep it (its connection still works).
bool writer_alive(const void* file, const Control& control);

}  // namespace fakehdfs

#endif
