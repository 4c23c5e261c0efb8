#ifndef TESTING_LOCALFS_STOP_DURING_H
#define TESTING_LOCALFS_STOP_DURING_H

// The job's stop arriving during one call of the local callbacks, as it
// reaches the HDFS client's calls: the call on `path` (a file named as the
// other faults name it) at `step` raises `raised`, which the test's event
// handler answers canceling from, and fails; from then on every call of the
// steps below fails too, as the HDFS client's calls do once the stop cuts
// them short. With an empty `path`, nothing happens.

#include <atomic>
#include <memory>
#include <string>

namespace localfs {

struct Stop_During {
  std::string path;
  // "open", "read", "write", "close" or "attrs" (set_stat).
  std::string step;
  std::shared_ptr<std::atomic<bool> > raised = std::make_shared<std::atomic<bool> >(false);

  // Whether the call on `file` at `at` fails because of the stop.
  bool cuts_short(const std::string& file, const char* at) const
  {
    if (raised->load())
      return true;
    if (path.empty() || file != path || step != at)
      return false;
    raised->store(true);
    return true;
  }
};

}  // namespace localfs

#endif
