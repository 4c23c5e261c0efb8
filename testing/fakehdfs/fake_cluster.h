#ifndef TESTING_FAKEHDFS_FAKE_CLUSTER_H
#define TESTING_FAKEHDFS_FAKE_CLUSTER_H

// Test support for the fake HDFS cluster: creates a cluster directory in a
// temporary place with its NameNodes (one RPC port each, reserved on
// 127.0.0.1 for the cluster's lifetime and registered for libfakehdfs.so),
// switches NameNode states, injects faults, reads counters, fills and
// inspects the tree, takes snapshots, and writes the libhdfs.conf record
// that makes the module load libfakehdfs.so. Failures throw
// std::runtime_error. The directory is removed on destruction.

#include "testing/fakehdfs/store/attrs.h"
#include "testing/fakehdfs/store/control.h"
#include "testing/fakehdfs/store/layout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fakehdfs {

class Fake_Cluster {
public:
  struct Options {
    int namenodes = 1;               // nn1 starts active, the others standby
    std::vector<std::string> hosts;  // per NameNode; default localhost, 127.0.0.1, 127.0.0.2, ...
    std::string parent_dir;          // default $TMPDIR or /tmp
    bool keep = false;               // leave the directory behind (debugging)
  };

  struct Node {
    std::string id;  // "nn1", "nn2", ...
    std::string host;
    int rpc_port = 0;
  };

  Fake_Cluster();
  explicit Fake_Cluster(const Options& options);
  ~Fake_Cluster();
  Fake_Cluster(const Fake_Cluster&) = delete;
  Fake_Cluster& operator=(const Fake_Cluster&) = delete;

  const std::string& dir() const { return layout_.dir(); }
  const Cluster_Layout& layout() const { return layout_; }
  const std::vector<Node>& namenodes() const { return nodes_; }
  const Node& namenode(const std::string& id) const;
  // "hdfs://host:port" of a NameNode.
  std::string uri(const std::string& id) const;

  // NameNode states: "active", "standby", "down".
  void set_state(const std::string& id, const std::string& state);
  // `id` becomes active, the previously active one standby.
  void make_active(const std::string& id);
  std::string state(const std::string& id) const;

  // Faults (see README.md). `add_fault` returns the fault's id.
  std::string add_fault(Fault fault);
  bool fault_pending(const std::string& id) const;
  // A hold fault (`Fault::hold`) stops the call it fires on until released:
  // `wait_held` waits (at most 20 s) until such a call is waiting and says
  // whether one is; `release` lets it go on.
  bool wait_held(const std::string& id) const;
  void release(const std::string& id);
  void clear_faults();
  // "latency_us", "short_read", "short_write" or "ack_bytes" under "rpc".
  void set_rpc_option(const std::string& key, int64_t value);
  void set_require_ticket_cache(bool on);
  // Any other change of control.json, under the cluster lock.
  void update_control(const std::function<void(Json&)>& change);
  Control control() const;

  // Counters flushed by the peers (libfakehdfs flushes at connect,
  // disconnect, writer close, fault and exit; see fakehdfs_flush_counters).
  std::map<std::string, int64_t> counters() const;
  int64_t counter(const std::string& name) const;
  void reset_counters();

  // The tree, addressed by absolute HDFS paths.
  std::string local_path(const std::string& hdfs_path) const;
  void write_file(const std::string& hdfs_path, const std::string& content,
                  const std::string& owner = std::string());
  std::string read_file(const std::string& hdfs_path) const;
  void make_dir(const std::string& hdfs_path, const std::string& owner = std::string());
  bool exists(const std::string& hdfs_path) const;
  // Status of a live or snapshot path as the NameNode reports it; false when missing.
  bool status(const std::string& hdfs_path, Entry_Status& out) const;
  // Sets the fields of `attrs` that are set (non-empty, >= 0).
  void set_attrs(const std::string& hdfs_path, const Attrs& attrs);
  // Sets modification and access times (milliseconds since the epoch).
  void set_times(const std::string& hdfs_path, int64_t mtime_ms, int64_t atime_ms);

  // Snapshots; `create_snapshot` returns "<dir>/.snapshot/<name>".
  void allow_snapshot(const std::string& dir);
  std::string create_snapshot(const std::string& dir, const std::string& name);
  void delete_snapshot(const std::string& dir, const std::string& name);

  // Where libfakehdfs.so was built, and the registry it reads by default.
  static std::string library_path();
  static std::string registry_dir();
  // Writes libhdfs.conf naming libfakehdfs.so (creating parent directories):
  // one record {"name": "hdfs", "dll": "<path>"}.
  static void write_libhdfs_conf(const std::string& conf_path);

private:
  Hdfs_Path parse(const std::string& hdfs_path) const;
  Location locate(const std::string& hdfs_path) const;

  Cluster_Layout layout_;
  Options options_;
  std::vector<Node> nodes_;
  std::vector<int> port_fds_;
};

}  // namespace fakehdfs

#endif
