#ifndef TESTS_SUPPORT_LOG_CAPTURE_H
#define TESTS_SUPPORT_LOG_CAPTURE_H

// Collects the log lines the code under test writes through ACE_Log_Msg,
// with their priorities, so tests can assert on exact messages.

#include <ace/Log_Msg.h>
#include <ace/Log_Msg_Callback.h>
#include <ace/Log_Record.h>

#include <mutex>
#include <string>
#include <vector>

namespace test_support {

struct Log_Line {
  ACE_Log_Priority priority;
  std::string text;
};

class Log_Capture : public ACE_Log_Msg_Callback {
public:
  // Captures on the calling thread (and on ACE threads it spawns later,
  // which inherit its logger settings) until destroyed.
  Log_Capture();
  ~Log_Capture() override;

  Log_Capture(const Log_Capture&) = delete;
  Log_Capture& operator=(const Log_Capture&) = delete;

  void log(ACE_Log_Record& record) override;

  std::vector<Log_Line> lines() const;
  // Whole text of every line joined, for substring assertions.
  std::string text() const;
  // True when some line contains `needle`.
  bool contains(const std::string& needle) const;
  // True when some line at `priority` contains `needle`.
  bool contains(ACE_Log_Priority priority, const std::string& needle) const;
  std::size_t count(const std::string& needle) const;
  void clear();

private:
  mutable std::mutex mutex_;
  std::vector<Log_Line> lines_;
  ACE_Log_Msg_Callback* previous_callback_;
  unsigned long previous_flags_;
};

}  // namespace test_support

#endif
