/*
 * Captures ACE log output by making this object ACE's process-wide log backend with the CUSTOM
 * flag. Every record, from any thread, then goes through Backend::log into Log_Capture::log and is
 * appended to lines_ under mutex_. The destructor restores the previous flags and backend. Each
 * query copies or scans lines_ under the same lock.
 */
#include "tests/support/log_capture.h"

#include <ace/Guard_T.h>

namespace test_support {

Log_Capture::Log_Capture() : backend_(*this)
{
  // The backend and the flags are process-wide in ACE.
  ACE_Log_Msg* log = ACE_Log_Msg::instance();
  // The flags and backend are saved before any change so that the destructor can restore exactly
  // this state.
  previous_flags_ = log->flags();
  previous_backend_ = ACE_Log_Msg::msg_backend(&backend_);
  log->set_flags(ACE_Log_Msg::CUSTOM);
  // Keep test output readable: lines go to the capture only.
  log->clr_flags(ACE_Log_Msg::STDERR);
}

Log_Capture::~Log_Capture()
{
  ACE_Log_Msg* log = ACE_Log_Msg::instance();
  // All flags are cleared first because set_flags only adds bits; without this step CUSTOM would
  // stay on after the capture is gone.
  log->clr_flags(log->flags());
  log->set_flags(previous_flags_);
  ACE_Log_Msg::msg_backend(previous_backend_);
}

ssize_t Log_Capture::Backend::log(ACE_Log_Record& record)
{
  owner_.log(record);
  return 0;
}

void Log_Capture::log(ACE_Log_Record& record)
{
  ACE_Guard<ACE_Thread_Mutex> lock(mutex_);
  // Each record is stored as a copy of its priority and text, so it stays valid after ACE reuses
  // the record.
  lines_.push_back({static_cast<ACE_Log_Priority>(record.type()), record.msg_data()});
}

std::vector<Log_Line> Log_Capture::lines() const
{
  ACE_Guard<ACE_Thread_Mutex> lock(mutex_);
  return lines_;
}

std::string Log_Capture::text() const
{
  ACE_Guard<ACE_Thread_Mutex> lock(mutex_);
  std::string all;
  // Lines are joined with no separator, so a needle that spans two lines can match in text() but
  // not in contains().
  for (const auto& l : lines_)
    all += l.text;
  return all;
}

bool Log_Capture::contains(const std::string& needle) const
{
  // Counts every match instead of stopping at the first, so it always scans all the lines.
  return count(needle) > 0;
}

bool Log_Capture::contains(ACE_Log_Priority priority, const std::string& needle) const
{
  ACE_Guard<ACE_Thread_Mutex> lock(mutex_);
  for (const auto& l : lines_)
    if (l.priority == priority && l.text.find(needle) != std::string::npos)
      return true;
  return false;
}

std::size_t Log_Capture::count(const std::string& needle) const
{
  ACE_Guard<ACE_Thread_Mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& l : lines_)
    if (l.text.find(needle) != std::string::npos)
      ++n;
  return n;
}

void Log_Capture::clear()
{
  ACE_Guard<ACE_Thread_Mutex> lock(mutex_);
  lines_.clear();
}

}  // namespace test_support
