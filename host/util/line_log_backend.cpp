/*
 * Routes every ACE log record through one process-wide backend that turns it into text with a
 * caller-supplied format function and writes it to a descriptor. open_line_log installs the
 * backend, opens the logger in custom mode and sets the priority mask. ACE then calls log() for
 * each record, and a mutex makes each line go out whole.
 */
#include "host/util/line_log_backend.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Msg_Backend.h>

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "host/util/process_log.h"

namespace {

class Line_Log_Backend : public ACE_Log_Msg_Backend {
public:
  Line_Log_Backend(int fd, Log_Line_Format format) : fd_(fd), format_(format) {}

  int open(const ACE_TCHAR*) override { return 0; }
  int reset() override { return 0; }
  int close() override { return 0; }

  ssize_t log(ACE_Log_Record& record) override
  {
    std::string const line = format_(record);
    // Formatting runs before the lock, so only the write is serialised and lines from different
    // threads never interleave.
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t done = 0;
    while (done < line.size()) {
      ssize_t const n = ::write(fd_, line.data() + done, line.size() - done);
      if (n == -1 && errno == EINTR)
        continue;
      if (n <= 0)
        return -1;  // the reader has gone; nothing else to tell it with
      done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
  }

private:
  int fd_;
  Log_Line_Format format_;
  std::mutex mutex_;
};

}  // namespace

int open_line_log(const char* program_name, int fd, Log_Line_Format format, ACE_Log_Priority lowest)
{
  // Lives as long as the process logs.
  static Line_Log_Backend* backend = new Line_Log_Backend(fd, format);
  ACE_Log_Msg::msg_backend(backend);
  ACE_Log_Msg* log = ACE_Log_Msg::instance();
  if (log->open(program_name != nullptr ? program_name : "", ACE_Log_Msg::CUSTOM) != 0)
    return -1;
  log->priority_mask(priority_mask_from(lowest), ACE_Log_Msg::PROCESS);
  return 0;
}
