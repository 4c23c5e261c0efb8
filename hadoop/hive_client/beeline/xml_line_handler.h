#ifndef HADOOP_HIVE_CLIENT_BEELINE_XML_LINE_HANDLER_H
#define HADOOP_HIVE_CLIENT_BEELINE_XML_LINE_HANDLER_H

// Reads one run of `beeline`: keeps the stdout lines that look like XML tags
// (the xmlattr result rows), and classifies the failures that decide what
// the client does next: a ZooKeeper discovery error (worth a retry) and an
// unreachable HiveServer2 (not). Real beeline prints both on stderr, the
// ZooKeeper error possibly on stdout; both streams are watched. Lines that
// start with "Error:" are noted too, so that statements whose success shows
// only in the absence of errors can be judged.

#include <cstddef>
#include <sstream>
#include <string>

#include "host/process/text_process_handler.h"

namespace hive {
namespace beeline {

class XML_Line_Handler : public Text_Process_Handler {
public:
  enum class Error : int { E_OK = 0, E_ZK_HIVE_CLIENT = 1, E_HIVESERVER_CONNECT = 2 };

  explicit XML_Line_Handler(unsigned flags) : Text_Process_Handler(flags, 60), err_(Error::E_OK) {}

  int handle_stdout_line(const char* line, std::size_t length) override;
  int handle_stderr_line(const char* line, std::size_t length) override;

  // The kept XML lines, each with its newline.
  std::string str() const { return ss_.str(); }
  Error err() const { return err_; }
  // Whether some line of either stream started with "Error:".
  bool saw_error_line() const { return error_line_; }

private:
  void classify(const std::string& line);

  std::ostringstream ss_;
  Error err_;
  bool error_line_ = false;
};

}  // namespace beeline
}  // namespace hive

#endif
