#ifndef TESTING_FAKEHDFS_STORE_CONTROL_H
#define TESTING_FAKEHDFS_STORE_CONTROL_H

// The control file of a fake cluster (NameNodes and their states, defaults,
// RPC knobs and injected faults) and its counters file. Tests write the
// control file; the peers re-read it whenever it changes and write back what
// a fired fault consumed. Both files are replaced atomically under the
// cluster lock.

#include "testing/fakehdfs/store/attrs.h"
#include "testing/fakehdfs/store/json.h"
#include "testing/fakehdfs/store/layout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fakehdfs {

struct Namenode {
  std::string id;
  std::string host;
  int rpc_port = 0;
  std::string state;  // "active", "standby" or "down"
};

// One injected RPC fault: once `after_bytes` bytes (reads or writes) or
// `after_calls` calls matching `op` and `path` have gone through, the next
// matching call fails with `error`. 255 also breaks the connection.
struct Fault {
  std::string id;
  // read, write, open, connect, stat, list, mutate, rename, rename_to (a
  // rename onto `path`, which no other op takes) or any
  std::string op = "any";
  std::string path;        // HDFS path prefix (component-wise); empty for all
  int64_t after_bytes = -1;
  int64_t after_calls = -1;
  int error = 255;
  std::string flip_to;  // NameNode id that becomes active when the fault fires
  bool delete_file = false;
  // Instead of failing, the call waits at that point until the test
  // releases it (Fake_Cluster::wait_held / release), then goes on.
  bool hold = false;
};

struct Control {
  Json raw;
  std::vector<Namenode> namenodes;
  Defaults defaults;
  bool require_ticket_cache = false;
  int64_t latency_us = 0;
  int64_t short_read = 0;
  int64_t short_write = 0;
  int64_t ack_bytes = 0;
  std::vector<Fault> faults;

  static Control from_json(const Json& j);
  const Namenode* namenode_by_port(int port) const;
  const Namenode* namenode_by_id(const std::string& id) const;
};

bool load_control(const Cluster_Layout& layout, Control& out);

// Read-modify-write of control.json under the cluster lock.
bool update_control(const Cluster_Layout& layout, const std::function<void(Json&)>& change);

// JSON form of a fault, as control.json holds it under "rpc"."faults".
Json fault_to_json(const Fault& f);

// Makes `id` active and every other active NameNode standby.
void make_active(Json& control, const std::string& id);

// Adds `deltas` to counters.json under its entry lock (fs_util.h).
bool add_counters(const Cluster_Layout& layout, const std::map<std::string, int64_t>& deltas);
std::map<std::string, int64_t> read_counters(const Cluster_Layout& layout);

// Re-reads a JSON file only when it was replaced or changed (one stat per
// check), so hot paths can consult it on every call.
class Watched_File {
public:
  explicit Watched_File(std::string path) : path_(std::move(path)) {}
  // True when the content changed since the last call (or on the first
  // successful read); `out` then holds the new value.
  bool refresh(Json& out);

private:
  std::string path_;
  bool seen_ = false;
  uint64_t ino_ = 0;
  int64_t mtime_ns_ = 0;
  int64_t size_ = -1;
};

}  // namespace fakehdfs

#endif
