#ifndef TESTS_SUPPORT_LOG_RECORDS_H
#define TESTS_SUPPORT_LOG_RECORDS_H

// A log callback to hand to code that takes one (a job's log, a servant
// call's): it keeps the records it is given, from any thread. Unlike
// Log_Capture it does not hook the process's own logger.

#include <ace/Log_Msg_Callback.h>
#include <ace/Log_Record.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace test_support {

class Log_Records : public ACE_Log_Msg_Callback {
public:
  void log(ACE_Log_Record& record) override;

  std::vector<Log_Line> lines() const;
  bool contains(const std::string& needle) const;
  bool contains(ACE_Log_Priority priority, const std::string& needle) const;

private:
  mutable std::mutex mutex_;
  std::vector<Log_Line> lines_;
};

}  // namespace test_support

#endif
