/*
 * Runs one child through run_process and turns its output into lines. The nested Sink passes
 * stdout bytes to the overridable handle_stdout_segment, which cuts them with out_. Stderr bytes
 * are cut by err_ inside the sink itself, so overriding the segment hook changes stdout only. When
 * a stream ends, its splitter hands over a last line that had no newline, and the base line hooks
 * log each line tagged with the program name that call stores before the run.
 */
#include "host/process/text_process_handler.h"

#include <ace/Log_Msg.h>

namespace {

// Keeps the text after the last '/', so "/usr/bin/kinit" gives "kinit"; a path without a slash
// comes back whole, and one ending in '/' gives an empty name.
std::string base_name(const std::string& path)
{
  std::string::size_type const slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

class Text_Process_Handler::Sink : public Process_Output_Sink {
public:
  explicit Sink(Text_Process_Handler& h) : h_(h) {}
  void stdout_bytes(const char* data, std::size_t length) override { h_.handle_stdout_segment(data, length); }
  void stderr_bytes(const char* data, std::size_t length) override
  {
    // Goes to err_ directly, not through a virtual segment hook, so stderr is always split into
    // lines before any override sees it.
    h_.err_.feed(data, length, [this](const char* l, std::size_t n) { h_.handle_stderr_line(l, n); });
  }
  void stdout_closed() override { h_.handle_stdout_close(); }
  void stderr_closed() override { h_.handle_stderr_close(); }

private:
  Text_Process_Handler& h_;
};

// Both splitters get the same limit in bytes: a max_line_kib of 4 gives 4096 for each stream.
Text_Process_Handler::Text_Process_Handler(unsigned flags, unsigned max_line_kib)
    : flags_(flags), out_(std::size_t(max_line_kib) * 1024), err_(std::size_t(max_line_kib) * 1024)
{
}

Text_Process_Handler::~Text_Process_Handler() = default;

int Text_Process_Handler::call(unsigned kill_grace_seconds, const Process_Options& options)
{
  // Set before run_process, because handle_line reads it while the child is running; an empty argv
  // gives an empty name, and run_process then reports the child as not started.
  program_ = options.argv().empty() ? std::string() : base_name(options.argv()[0]);
  if (flags_ & TPHF_LOG_CMD)
    ACE_DEBUG((LM_DEBUG, "%N:%l: running %s\n", options.command_for_log().c_str()));
  Sink sink(*this);
  outcome_ = run_process(options, sink, kill_grace_seconds);
  // The exit status is -1 for a child that did not start, or that ended on a signal, its time
  // limit or a stop; outcome_ keeps the reason.
  return outcome_.exit_status();
}

int Text_Process_Handler::handle_stdout_line(const char* line, std::size_t length)
{
  if (flags_ & TPHF_QUIET)
    return 0;
  return handle_line(LM_DEBUG, line, length);
}

int Text_Process_Handler::handle_stderr_line(const char* line, std::size_t length)
{
  if (flags_ & TPHF_QUIET)
    return 0;
  return handle_line(LM_DEBUG, line, length);
}

int Text_Process_Handler::handle_stdout_segment(const char* data, std::size_t length)
{
  out_.feed(data, length, [this](const char* l, std::size_t n) { handle_stdout_line(l, n); });
  return 0;
}

int Text_Process_Handler::handle_stdout_close()
{
  out_.finish([this](const char* l, std::size_t n) { handle_stdout_line(l, n); });
  return 0;
}

int Text_Process_Handler::handle_stderr_close()
{
  err_.finish([this](const char* l, std::size_t n) { handle_stderr_line(l, n); });
  return 0;
}

int Text_Process_Handler::handle_line(ACE_Log_Priority priority, const char* line, std::size_t length)
{
  ACE_DEBUG((priority, "%N:%l: [%s] %.*s\n", program_.c_str(), static_cast<int>(length), line));
  return 0;
}
