#include "host/mtf/walk_handoff.h"

#include <chrono>

namespace MTF {

void Walk_Handoff::finish(bool ok, const std::vector<Planned_Work>& planned)
{
  {
    std::lock_guard<std::mutex> guard(mutex_);
    done_ = true;
    ok_ = ok;
    planned_ = planned;
  }
  done_cv_.notify_all();
}

bool Walk_Handoff::wait(std::uint32_t part, Run_Control& ctl, Planned_Work& planned)
{
  std::unique_lock<std::mutex> lock(mutex_);
  // Woken by the walker; the bounded waits notice a stop (a failed peer, a
  // cancel, a channel thread that never started) when no walker comes.
  while (!done_) {
    lock.unlock();
    if (ctl.should_stop())
      return false;
    lock.lock();
    done_cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
  }
  if (!ok_ || part >= planned_.size())
    return false;
  planned = planned_[part];
  return true;
}

}  // namespace MTF
