/*
 * Paces a transfer against a schedule. Each limit_rate call finds the first window holding the
 * current local second, adds the bytes' transfer time at that window's rate to a running due time,
 * and sleeps until that time. window_ and due_ carry the schedule between calls, and switching
 * windows or leaving all of them restarts it. The clock is injectable, so the timing can be driven
 * without real time.
 */
#include "host/util/rate_controller.h"

#include <ace/OS_NS_time.h>
#include <ace/OS_NS_unistd.h>
#include <ace/Time_Value.h>

#include <cerrno>
#include <chrono>

namespace {

const std::uint32_t LAST_SECOND_OF_DAY = 86399;

// Allowance a transfer may bank by going slower than the rate.
const double MAX_BANKED_SECONDS = 1.0;

const Rate_Controller::Clock system_clock;

}  // namespace

Rate_Controller::Clock::~Clock() {}

std::uint32_t Rate_Controller::Clock::second_of_day() const
{
  time_t const now = ACE_OS::time(nullptr);
  struct tm local;
  if (ACE_OS::localtime_r(&now, &local) == nullptr)
    return 0;
  return static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

double Rate_Controller::Clock::now() const
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Rate_Controller::Clock::sleep(double seconds) const
{
  ACE_Time_Value wait;
  wait.set(seconds);
  ACE_OS::sleep(wait);
}

Rate_Controller::Rate_Controller(const Clock* clock) : clock_(clock != nullptr ? clock : &system_clock) {}

int Rate_Controller::init(const std::vector<Rate_Control_Entry>& entries)
{
  for (const Rate_Control_Entry& e : entries) {
    if (e.start_time > LAST_SECOND_OF_DAY || e.end_time > LAST_SECOND_OF_DAY || e.end_time < e.start_time) {
      errno = EINVAL;
      return -1;
    }
  }
  entries_ = entries;
  window_ = -1;
  return 0;
}

void Rate_Controller::limit_rate(std::size_t bytes)
{
  if (entries_.empty() || bytes == 0)
    return;
  std::uint32_t const second = clock_->second_of_day();
  int window = -1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].start_time <= second && second <= entries_[i].end_time) {
      window = static_cast<int>(i);
      break;
    }
  }
  if (window < 0 || entries_[window].max_bytes_per_second == 0) {
    window_ = -1;
    return;
  }
  double const now = clock_->now();
  if (window != window_) {
    window_ = window;
    due_ = now;
  }
  else if (due_ < now - MAX_BANKED_SECONDS) {
    due_ = now - MAX_BANKED_SECONDS;
  }
  due_ += static_cast<double>(bytes) / static_cast<double>(entries_[window].max_bytes_per_second);
  if (due_ > now)
    clock_->sleep(due_ - now);
}
