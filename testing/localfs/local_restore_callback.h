#ifndef TESTING_LOCALFS_LOCAL_RESTORE_CALLBACK_H
#define TESTING_LOCALFS_LOCAL_RESTORE_CALLBACK_H

// The backup-set reader's callbacks over the local file system: targets are
// local paths. Owners are applied only when running as root (as a file
// system does for anyone else); permissions and times always. Fault
// switches make chosen writes fail or make answer empty.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/mtf/restore_callback.h"
#include "testing/localfs/local_stats.h"
#include "testing/localfs/stop_during.h"

namespace localfs {

struct Restore_Faults {
  // make answers empty from this call on (1 = the first call); 0 never.
  int empty_make_from = 0;
  // Target paths whose writes fail.
  std::set<std::string> fail_write;
  // Target paths to which the first n moves fail: the move of the restored
  // copy into place, then the one putting back what stood there.
  std::map<std::string, int> fail_moves_to;
  // Target paths that another run's complete copy (ANOTHER_RUNS_COPY) takes
  // just before the first move to them.
  std::set<std::string> taken_before_move;
  // The job's stop, arriving during a writer's open, write or close, or the
  // attributes of a file (by its target path).
  Stop_During stop;
};

// The content of the file another run puts in place (taken_before_move).
extern const char* const ANOTHER_RUNS_COPY;

class Local_Restore_Callback_Factory : public MTF::IRestore_Callback_Factory {
public:
  explicit Local_Restore_Callback_Factory(const Restore_Faults& faults = Restore_Faults());

  MTF::IRestore_Callback_var make() override;

  const std::shared_ptr<Local_Stats>& stats() const { return stats_; }

private:
  std::shared_ptr<const Restore_Faults> faults_;
  std::shared_ptr<Local_Stats> stats_;
};

}  // namespace localfs

#endif
