#ifndef HOST_MTF_RUN_CONTROL_H
#define HOST_MTF_RUN_CONTROL_H

// What the channel threads of one writer or reader run share: the stop flag
// (a failure anywhere, or the event handler's canceling), and the progress
// counters, reported to the event handler one report at a time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "host/mtf/event_handler.h"

namespace MTF {

class Run_Control {
public:
  // `walkers`: how many parts add to the total before it is known.
  Run_Control(const Event_Handler_var& handler, unsigned walkers);

  // True when the run is to stop. Asks the event handler (canceling, and
  // waits while it says pausing).
  bool should_stop();
  // True when a stop was asked of the run, whatever else ended it. A
  // channel asks before it reports a failed step: the callback's calls are
  // cut short by the same stop, and such a failure is the stop's, not the
  // file's, so it is reported as the run canceled ("The run is canceled."
  // once) and not as that file's failure. Never waits.
  bool stopping();
  // Records a failure: every thread stops at its next check.
  void fail() { failed_ = true; }
  bool failed() const { return failed_; }
  bool canceled() const { return canceled_; }

  // One walker's share of the total; when the last has added its share,
  // progress starts to be reported.
  void add_total(std::uint64_t bytes, std::uint64_t files);
  void add_done(std::uint64_t bytes, std::uint64_t files);
  // The last report (100 % when the run succeeded).
  void finish(bool ok);

  void notify(Event_Handler::Event_Type type, const char* path);

private:
  void mark_canceled();
  void report(bool force);

  Event_Handler_var handler_;
  std::atomic<bool> failed_;
  std::atomic<bool> canceled_;
  std::mutex mutex_;
  unsigned walkers_left_;
  std::uint64_t total_bytes_;
  std::uint64_t total_files_;
  std::uint64_t done_bytes_;
  std::uint64_t done_files_;
  int last_percent_;
  // Set by a successful finish: only then does a run of nothing count as
  // done (a run stopped while its walkers were still counting may have a
  // total of 0 too).
  bool complete_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_report_;
};

}  // namespace MTF

#endif
