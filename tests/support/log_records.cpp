#include "tests/support/log_records.h"

namespace test_support {

// Keeps every record handed to log() as a priority and text pair, guarded by mutex_. The queries
// search a copy taken by lines(), so they hold the lock only while copying, and a record that
// arrives during a search is not seen by that search.
void Log_Records::log(ACE_Log_Record& record)
{
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back({static_cast<ACE_Log_Priority>(record.type()), record.msg_data()});
}

std::vector<Log_Line> Log_Records::lines() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

bool Log_Records::contains(const std::string& needle) const
{
  for (const auto& l : lines())
    if (l.text.find(needle) != std::string::npos)
      return true;
  return false;
}

// A line matches only when its priority equals `priority` and its text contains `needle`.
bool Log_Records::contains(ACE_Log_Priority priority, const std::string& needle) const
{
  for (const auto& l : lines())
    if (l.priority == priority && l.text.find(needle) != std::string::npos)
      return true;
  return false;
}

}  // namespace test_support
