#ifndef TESTS_SUPPORT_LOG_CAPTURE_H
#define TESTS_SUPPORT_LOG_CAPTURE_H

// Collects the log lines the code under test writes through ACE_Log_Msg,
// with their priorities, so tests can assert on exact messages.

#include <ace/Log_Msg.h>
#include <ace/Log_Msg_Backend.h>
#include <ace/Log_Msg_Callback.h>
#include <ace/Log_Record.h>
#include <ace/Thread_Mutex.h>

#include <string>
#include <vector>

namespace test_support {

struct Log_Line {
  ACE_Log_Priority priority;
  std::string text;
};

class Log_Capture : public ACE_Log_Msg_Callback {
public:
  // Captures every line logged in the process, on any thread, until
  // destroyed: ACE's per-thread callback would miss the lines of threads
  // that the code under test starts, so the capture is installed as ACE's
  // process-wide custom backend.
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
  class Backend : public ACE_Log_Msg_Backend {
  public:
    explicit Backend(Log_Capture& owner) : owner_(owner) {}
    int open(const ACE_TCHAR*) override { return 0; }
    int reset() override { return 0; }
    int close() override { return 0; }
    ssize_t log(ACE_Log_Record& record) override;

  private:
    Log_Capture& owner_;
  };

  // An ACE mutex, destroyed with the capture: ThreadSanitizer would keep a
  // std::mutex (which is never destroyed) alive in its lock-order graph after
  // the capture is gone, and confuse it with whatever mutex reuses the stack.
  mutable ACE_Thread_Mutex mutex_;
  std::vector<Log_Line> lines_;
  Backend backend_;
  ACE_Log_Msg_Backend* previous_backend_;
  unsigned long previous_flags_;
};

}  // namespace test_support

#endif
