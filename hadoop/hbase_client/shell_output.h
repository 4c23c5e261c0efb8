#ifndef HADOOP_HBASE_CLIENT_SHELL_OUTPUT_H
#define HADOOP_HBASE_CLIENT_SHELL_OUTPUT_H

// Reading what `hbase shell` and the HBase tools print: the result table of
// a listing (the rows between its header and its "N row(s)" line), the
// snapshot-listing row, the log4j level of an error-stream line, and
// whether a failed bulk load merely found nothing to load.

#include <cstddef>
#include <string>
#include <vector>

#include <ace/Log_Priority.h>
#include <boost/regex.hpp>

#include "host/process/text_process_handler.h"

namespace hbase {

// One snapshot row: name, table, creation time in parentheses (search).
const boost::regex& re_line();

// Splits a snapshot row; false (outputs untouched) when it does not parse.
bool parse_snapshot_line(const std::string& row, std::string& snapshot, std::string& table,
                         std::string& create_time);

namespace shell {

// Each pattern is compiled on its first use.
// Headers of the result tables (full match).
const boost::regex& re_namespace();
const boost::regex& re_table();
const boost::regex& re_snapshot_header();
// The line that ends a result table: "3 row(s)", and the older releases'
// "3 row(s) in 0.0150 seconds", which is no table name (full match).
const boost::regex& re_result_end_row();
// A row without surrounding white space, in group 1.
const boost::regex& re_trim();
// The level word of a child's log4j line, in group 1: after a date and a
// time, the time joined by a blank or, in newer releases, by 'T'.
const boost::regex& re_log_level();

// The priority of a child's error-stream line: its log4j level (TRACE,
// DEBUG, INFO, WARN, ERROR, FATAL), LM_DEBUG for anything else.
ACE_Log_Priority log_level_convert(const char* line, std::size_t length, boost::cmatch& what);

// Collects the rows of one result table. Output before the header is never
// a row; everything after the row-count line is ignored.
class Line_Handler : public Text_Process_Handler {
public:
  enum State { BEFORE_RESULT = 0, RESULT = 1, AFTER_RESULT = 2 };

  // A null header collects nothing; rows go to `lines` (owned by the caller)
  // when it is not null.
  Line_Handler(unsigned int flags, const boost::regex* begin_regex, std::vector<std::string>* lines,
               bool logging_stderr);

  int handle_stdout_line(const char* line, std::size_t length) override;
  int handle_stderr_line(const char* line, std::size_t length) override;

private:
  const boost::regex* begin_regex_;
  std::vector<std::string>* lines_;
  boost::cmatch what_;
  State state_ = BEFORE_RESULT;
  bool logging_stderr_;
};

// Watches the bulk loader's error stream: its warning that it found no
// files sets SKIP, an error line sets FAILED; the last such line wins.
class Load_Incr_HFile_Line_Handler : public Text_Process_Handler {
public:
  enum Result { FAILED = 0, SUCCESS = 1, SKIP = 2 };

  explicit Load_Incr_HFile_Line_Handler(unsigned int flags);

  int handle_stdout_line(const char* line, std::size_t length) override;
  int handle_stderr_line(const char* line, std::size_t length) override;

  Result result() const { return result_; }

private:
  boost::cmatch what_;
  Result result_ = SUCCESS;
};

}  // namespace shell
}  // namespace hbase

#endif
