#ifndef TESTING_FAKEHDFS_LIB_CLUSTER_STATE_H
#define TESTING_FAKEHDFS_LIB_CLUSTER_STATE_H

// What libfakehdfs keeps per cluster for the life of the process: the
// control file and snapshot index (re-read when they change), the progress
// of injected faults, leases of files open for writing, the highest length
// each file was written to, and counters not yet flushed to counters.json.

#include "testing/fakehdfs/store/control.h"
#include "testing/fakehdfs/store/generation.h"
#include "testing/fakehdfs/store/layout.h"
#include "testing/fakehdfs/store/snapshots.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace fakehdfs {

// Which fault, if any, applies to a call, and how many bytes it may still move.
struct Fault_Decision {
  bool fire_now = false;
  Fault fault;              // the fault to fire (fire_now, or when the budget runs out)
  int64_t byte_budget = -1;  // -1: no byte limit for this call
};

class Cluster_State {
public:
  // The state of the cluster at `dir`; created on first use, never freed.
  static Cluster_State& get(const std::string& dir);
  // Cluster directory registered for an RPC port, or empty.
  static std::string lookup_port(int port);
  // Flushes the pending counters of every cluster.
  static void flush_all();

  const Cluster_Layout& layout() const { return layout_; }

  // Current control and snapshot index. Lock-free while the generation
  // counter is unchanged; the files are also re-checked every 100 ms, so an
  // edit that bypasses the counter is noticed too.
  std::shared_ptr<const Control> control();
  std::shared_ptr<const Snapshot_Index> snapshot_index();

  void count(const std::string& name, int64_t delta = 1);
  void flush_counters();

  // The fault that applies to a call `op` on `path` (empty for calls
  // without a path); counts the call towards call-based faults.
  Fault_Decision check_faults(const Control& control, const std::string& op,
                              const std::string& path, bool moves_bytes);
  // Records bytes moved under a byte-based fault.
  void add_fault_bytes(const std::string& fault_id, int64_t bytes);
  // Consumes `f` in control.json (flipping the active NameNode when it says
  // so, deleting the file when it says so). False when another process or
  // thread consumed it first: the call then goes on normally.
  bool consume_fault(const Fault& f, const Hdfs_Path* file);

  // Leases: one writer per path. `owner` is an opaque writer identity;
  // `holder_alive` tells whether the current holder may keep its lease. A
  // lease whose writer is gone without completing its file (its connection
  // broke, or its close failed) stays with it until the NameNode recovers
  // it: the first writer to ask then is refused and starts the recovery
  // ("lease.recoveries"), the next ask gets the lease.
  bool take_lease(const std::string& path, const void* owner,
                  const std::function<bool(const void* holder)>& holder_alive);
  // A writer that completed its file gives the lease back.
  void release_lease(const std::string& path, const void* owner);
  // A writer that goes without completing its file leaves the lease behind.
  void orphan_lease(const std::string& path, const void* owner);
  bool holds_lease(const std::string& path, const void* owner);

  // A write of bytes [start, end) of `path`: the part below the highest
  // length this process had already written there counts as replayed
  // ("bytes.replayed"), as a resumed writer writes it a second time.
  void record_write(const std::string& path, int64_t start, int64_t end);
  // A file created afresh starts with nothing written.
  void reset_high_water(const std::string& path);

private:
  explicit Cluster_State(std::string dir);
  bool unchanged() const;
  void refresh();

  Cluster_Layout layout_;
  std::mutex mu_;
  Generation_View generation_;
  std::atomic<uint64_t> seen_generation_{0};
  std::atomic<int64_t> checked_at_ns_{0};
  Watched_File control_file_;
  Watched_File index_file_;
  std::shared_ptr<const Control> control_;        // atomic_load / atomic_store
  std::shared_ptr<const Snapshot_Index> index_;   // atomic_load / atomic_store
  std::map<std::string, int64_t> pending_counters_;
  std::map<std::string, int64_t> fault_progress_;
  struct Lease {
    const void* holder = nullptr;  // nullptr once the writer has gone
    bool recovering = false;
  };
  std::map<std::string, Lease> leases_;
  std::map<std::string, int64_t> high_water_;
};

// True when `path` is `prefix` or lies below it (component-wise).
bool path_within(const std::string& path, const std::string& prefix);

}  // namespace fakehdfs

#endif
