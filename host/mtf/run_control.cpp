/*
 * Turns the event handler's cancel into the shared failed and canceled flags, and the counters
 * into progress reports. Counter updates and reports share one mutex. Nothing is reported until
 * every walker has added its share to the total. After that, a report goes out only when the
 * percent changes, a second has passed, or finish forces one.
 */
#include "host/mtf/run_control.h"

#include <ace/Log_Msg.h>

#include <thread>

namespace MTF {

Run_Control::Run_Control(const Event_Handler_var& handler, unsigned walkers)
  : handler_(handler), failed_(false), canceled_(false), walkers_left_(walkers),
    total_bytes_(0), total_files_(0), done_bytes_(0), done_files_(0), last_percent_(-1), complete_(false),
    start_(std::chrono::steady_clock::now()), last_report_(start_)
{
}

bool Run_Control::should_stop()
{
  if (failed_)
    return true;
  if (handler_.get() == nullptr)
    return false;
  // While the handler pauses, the thread sleeps in 200 ms steps and checks canceling before
  // pausing, so a cancel during a pause still ends the wait.
  while (!handler_->canceling()) {
    if (!handler_->pausing())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  mark_canceled();
  return true;
}

bool Run_Control::stopping()
{
  if (canceled_)
    return true;
  if (handler_.get() == nullptr || !handler_->canceling())
    return false;
  mark_canceled();
  return true;
}

void Run_Control::mark_canceled()
{
  // exchange lets only the first thread to see the cancel write the log line, even when several
  // see it at once.
  if (!canceled_.exchange(true))
    ACE_DEBUG((LM_INFO, "The run is canceled.\n"));
  failed_ = true;
}

void Run_Control::add_total(std::uint64_t bytes, std::uint64_t files)
{
  std::lock_guard<std::mutex> guard(mutex_);
  total_bytes_ += bytes;
  total_files_ += files;
  // The check keeps a late or repeated share from wrapping the unsigned count, for example after
  // finish has set it to 0.
  if (walkers_left_ > 0)
    --walkers_left_;
  report(false);
}

void Run_Control::add_done(std::uint64_t bytes, std::uint64_t files)
{
  std::lock_guard<std::mutex> guard(mutex_);
  done_bytes_ += bytes;
  done_files_ += files;
  report(false);
}

void Run_Control::finish(bool ok)
{
  std::lock_guard<std::mutex> guard(mutex_);
  if (ok) {
    complete_ = true;
    // Clearing the walkers lets the forced report below through even if some walker never added
    // its share.
    walkers_left_ = 0;
    done_bytes_ = total_bytes_;
    done_files_ = total_files_;
  }
  report(true);
}

void Run_Control::notify(Event_Handler::Event_Type type, const char* path)
{
  if (handler_.get() != nullptr)
    handler_->notify_event(type, path);
}

// Called with the mutex held: reports are never interleaved.
void Run_Control::report(bool force)
{
  if (handler_.get() == nullptr || walkers_left_ > 0)
    return;
  bool by_count = handler_->report_mode() == Event_Handler::PRM_FILE_COUNT;
  std::uint64_t total = by_count ? total_files_ : total_bytes_;
  std::uint64_t done = by_count ? done_files_ : done_bytes_;
  // For example, 30 of 120 files gives 25, done beyond total is capped at 100, and an empty total
  // reads 100 only after a successful finish.
  int percent = total == 0 ? (complete_ ? 100 : 0) : static_cast<int>(done >= total ? 100 : done * 100 / total);
  auto now = std::chrono::steady_clock::now();
  if (!force && percent == last_percent_ && now - last_report_ < std::chrono::seconds(1))
    return;
  last_percent_ = percent;
  last_report_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  // The speed is in bytes per second whichever mode the percent uses.
  std::uint64_t speed = seconds > 0 ? static_cast<std::uint64_t>(done_bytes_ / seconds) : 0;
  handler_->handle_progress(percent, total, done, speed);
}

}  // namespace MTF
