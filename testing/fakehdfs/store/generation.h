#ifndef TESTING_FAKEHDFS_STORE_GENERATION_H
#define TESTING_FAKEHDFS_STORE_GENERATION_H

// The change counter of a cluster: "<cluster>/generation" holds one 64-bit
// unsigned integer (native byte order, little-endian on every target) that
// every writer of control.json or snapshots/index.json increments, under the
// cluster lock, after replacing the file. Readers map it and compare one
// word per call instead of stat-ing the files, so a read loop through
// libfakehdfs costs no extra system call.

#include <atomic>
#include <cstdint>
#include <string>

namespace fakehdfs {

// Increments the counter (creating it at 1). The caller holds the cluster lock.
void bump_generation(const std::string& cluster_dir);

class Generation_View {
public:
  explicit Generation_View(std::string cluster_dir);
  ~Generation_View();
  Generation_View(const Generation_View&) = delete;
  Generation_View& operator=(const Generation_View&) = delete;

  // Maps the counter if it is not mapped yet; false when there is none (yet).
  // Not to be called by two threads at once.
  bool map();
  // The current value; false while the counter is not mapped. Lock-free.
  bool load(uint64_t& value) const;

private:
  std::string path_;
  std::atomic<const uint64_t*> word_{nullptr};
};

}  // namespace fakehdfs

#endif
