#ifndef HOST_PROCESS_TEXT_PROCESS_HANDLER_H
#define HOST_PROCESS_TEXT_PROCESS_HANDLER_H

// A child program whose output is read as text lines. Subclasses override
// the line operations to collect or classify what the program prints; the
// base versions log each line. Lines reach the handler without their
// newline, from the thread that called `call`.

#include "host/process/line_splitter.h"
#include "host/process/process_options.h"
#include "host/process/process_runner.h"

#include <ace/Log_Priority.h>

#include <cstddef>
#include <string>

class Text_Process_Handler {
public:
  enum Flags : unsigned {
    // Log the command line (secrets replaced) before running it.
    TPHF_LOG_CMD = 1,
    // The base line operations log nothing.
    TPHF_QUIET = 4,
  };

  // `max_line_kib`: a line longer than this many KiB is handed over in
  // pieces of that size, so a child that never prints a newline cannot make
  // the caller hold its whole output.
  Text_Process_Handler(unsigned flags, unsigned max_line_kib);
  virtual ~Text_Process_Handler();

  Text_Process_Handler(const Text_Process_Handler&) = delete;
  Text_Process_Handler& operator=(const Text_Process_Handler&) = delete;

  // Runs the child to its end. The exit status, 0 meaning success; -1 when
  // it could not start, was ended by a signal or by its time limit
  // (`outcome` tells which). `kill_grace_seconds`: how long a child ended
  // on its time limit may take between SIGTERM and SIGKILL.
  int call(unsigned kill_grace_seconds, const Process_Options& options);
  const Process_Outcome& outcome() const { return outcome_; }

  unsigned flags() const { return flags_; }

  // One line of each stream. The base versions log it at LM_DEBUG (unless
  // TPHF_QUIET) and return 0.
  virtual int handle_stdout_line(const char* line, std::size_t length);
  virtual int handle_stderr_line(const char* line, std::size_t length);
  // Raw bytes of standard output as they arrive; the base version cuts them
  // into lines for handle_stdout_line.
  virtual int handle_stdout_segment(const char* data, std::size_t length);
  // Each stream's end; the base versions hand over a last line that had no
  // newline.
  virtual int handle_stdout_close();
  virtual int handle_stderr_close();

  // Logs `line` at `priority` with the program's name; returns 0.
  int handle_line(ACE_Log_Priority priority, const char* line, std::size_t length);

private:
  class Sink;

  unsigned flags_;
  std::string program_;
  Line_Splitter out_;
  Line_Splitter err_;
  Process_Outcome outcome_;
};

#endif
