#ifndef HOST_MTF_WALK_HANDOFF_H
#define HOST_MTF_WALK_HANDOFF_H

// The channels of one backup run walk the source tree once: the first
// channel lists it and spools each entry to a channel (backup_channel.h),
// and the others wait here for that walk before they store their entries.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/mtf/run_control.h"

namespace MTF {

// What the walk found for one channel to store.
struct Planned_Work {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
};

class Walk_Handoff {
public:
  Walk_Handoff() = default;
  Walk_Handoff(const Walk_Handoff&) = delete;
  Walk_Handoff& operator=(const Walk_Handoff&) = delete;

  // The walker's outcome, with the planned work of every channel by part.
  void finish(bool ok, const std::vector<Planned_Work>& planned);
  // Waits for the walk; false when it failed, or when `ctl` says to stop
  // first (the walker then stops too, so nobody waits for a walk that
  // never comes).
  bool wait(std::uint32_t part, Run_Control& ctl, Planned_Work& planned);

private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool ok_ = false;
  std::vector<Planned_Work> planned_;
};

}  // namespace MTF

#endif
