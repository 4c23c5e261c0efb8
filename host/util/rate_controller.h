#ifndef HOST_UTIL_RATE_CONTROLLER_H
#define HOST_UTIL_RATE_CONTROLLER_H

// Throttles a transfer to the bandwidth of the daily window it is in.
// Windows are Rate_Control_Entry records (seconds of the local day, end
// included); the first window containing the current second applies, and
// outside every window, or in a window of 0 bytes per second, nothing is
// throttled. Within a window, limit_rate keeps the bytes reported so far at
// most the window's rate times the time since the window began to apply,
// plus one second's worth (so a transfer that paused does not burst
// without limit afterwards): it sleeps until the bytes just moved are due.
//
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/util/rate_control_entry.h"

class Rate_Controller {
public:
  // Where the controller takes the time from and how it waits; the default
  // is the system's (local time of day, a monotonic clock, a real sleep).
  class Clock {
  public:
    virtual ~Clock();
    virtual std::uint32_t second_of_day() const;
    virtual double now() const;  // seconds, monotonic
    virtual void sleep(double seconds) const;
  };

  // `clock` (not owned) must outlive the controller; null: the system's.
  explicit Rate_Controller(const Clock* clock = nullptr);

  // Takes the windows to apply. 0, or -1 with errno EINVAL (keeping the
  // windows it had) when a window lies outside the day (a bound above
  // 86399) or ends before it starts.
  int init(const std::vector<Rate_Control_Entry>& entries);

  // Accounts for `bytes` just moved and returns after whatever wait the
  // current window needs.
  void limit_rate(std::size_t bytes);

  const std::vector<Rate_Control_Entry>& entries() const { return entries_; }

private:
  const Clock* clock_;
  std::vector<Rate_Control_Entry> entries_;
  int window_ = -1;   // index of the window the schedule below belongs to
  double due_ = 0.0;  // when the bytes moved so far are due at the window's rate
};

#endif
