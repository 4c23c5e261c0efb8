/*
 * Turns the line streams of `hbase shell` and the HBase tools into results. Line_Handler moves
 * each stdout line through three states: it starts collecting at a full match of the caller's
 * header, stores each later line trimmed, and stops at the row-count line. Both handlers map an
 * error-stream line to an ACE priority through its log4j level word before passing it to
 * handle_line. Load_Incr_HFile_Line_Handler keeps only a verdict, set by the last no-files warning
 * or error line it sees.
 */
#include "hadoop/hbase_client/shell_output.h"

#include <algorithm>

#include "lumo/key_value.h"

namespace hbase {

// The patterns are compiled on first use, not when the module is loaded:
// every servant call loads it, and few read an HBase tool's output.
const boost::regex& re_line()
{
  // Groups are name, table and the text inside the parentheses; for example, "s1    ns:t (123)"
  // gives "s1", "ns:t" and "123".
  static const boost::regex re(R"(([^\s]+)\s+([^\s]+) \(([^)]+)\))");
  return re;
}

bool parse_snapshot_line(const std::string& row, std::string& snapshot, std::string& table,
                         std::string& create_time)
{
  boost::smatch what;
  // A search rather than a full match, so leading blanks or trailing text around the row still
  // parse; the outputs are written only after a match.
  if (!boost::regex_search(row, what, re_line()))
    return false;
  snapshot = what[1];
  table = what[2];
  create_time = what[3];
  return true;
}

namespace shell {

const boost::regex& re_namespace()
{
  static const boost::regex re(R"(^NAMESPACE\s*)");
  return re;
}
const boost::regex& re_table()
{
  static const boost::regex re(R"(^TABLE\s*)");
  return re;
}
const boost::regex& re_snapshot_header()
{
  static const boost::regex re(R"(^SNAPSHOT\s+TABLE \+ CREATION TIME\s*)");
  return re;
}
const boost::regex& re_result_end_row()
{
  // Matches "3 row(s)" alone or with " in 0.0150 seconds"; the fraction part of the seconds is
  // optional.
  static const boost::regex re(R"(^\d+ row\(s\)(?: in \d+(?:\.\d+)? seconds)?$)");
  return re;
}
const boost::regex& re_trim()
{
  // The lazy group leaves the surrounding white space to the outer \s*, so "  t1  " gives "t1".
  static const boost::regex re(R"(^\s*(.*?)\s*$)");
  return re;
}
const boost::regex& re_log_level()
{
  // Group 1 is the upper-case word after a digit date of the form dddd-dd-dd, a blank or 'T', and
  // one non-blank time token.
  static const boost::regex re(R"(^\d{4}-\d{2}-\d{2}[ T]\S+ ([A-Z]+))");
  return re;
}

namespace {

// WARN maps to LM_WARNING and FATAL to LM_EMERGENCY; the end entry's LM_DEBUG stands for any word
// not listed.
const Key2_Value_T<ACE_Log_Priority> level_tb[] = {
  LUMO_KEY2_VALUE("TRACE", LM_TRACE),     LUMO_KEY2_VALUE("DEBUG", LM_DEBUG),
  LUMO_KEY2_VALUE("INFO", LM_INFO),       LUMO_KEY2_VALUE("WARN", LM_WARNING),
  LUMO_KEY2_VALUE("ERROR", LM_ERROR),     LUMO_KEY2_VALUE("FATAL", LM_EMERGENCY),
  LUMO_KEY2_VALUE_END(LM_DEBUG),
};

const char NO_FILES_TO_LOAD[] =
  "LoadIncrementalHFiles: Bulk load operation did not find any files to load in directory";

// The whole line must match, not just a prefix of it.
bool full_match(const char* line, std::size_t length, const boost::regex& re)
{
  return boost::regex_match(line, line + length, re);
}

}  // namespace

ACE_Log_Priority log_level_convert(const char* line, std::size_t length, boost::cmatch& what)
{
  if (line == nullptr || length == 0)
    return LM_DEBUG;
  if (!boost::regex_search(line, line + length, what, re_log_level()))
    return LM_DEBUG;
  // The level word is looked up by its bounds inside the line, so a word such as NOTICE falls to
  // the end entry's LM_DEBUG.
  return get_key_value_entry(level_tb, what[1].first, what[1].second)->value;
}

Line_Handler::Line_Handler(unsigned int flags, const boost::regex* begin_regex, std::vector<std::string>* lines,
                           bool logging_stderr)
  : Text_Process_Handler(flags, 60), begin_regex_(begin_regex), lines_(lines), logging_stderr_(logging_stderr)
{
}

int Line_Handler::handle_stdout_line(const char* line, std::size_t length)
{
  if (line == nullptr || length == 0)
    return 0;
  // The raw line reaches the base handler's output only when command logging is on.
  if (flags() & TPHF_LOG_CMD)
    Text_Process_Handler::handle_stdout_line(line, length);
  switch (state_) {
  case BEFORE_RESULT:
    // With a null header the state never leaves BEFORE_RESULT, so no line is ever collected.
    if (begin_regex_ != nullptr && full_match(line, length, *begin_regex_))
      state_ = RESULT;
    break;
  case RESULT:
    // The row-count line is tested before trimming, so it ends the table and is never stored as a
    // row.
    if (full_match(line, length, re_result_end_row()))
      state_ = AFTER_RESULT;
    else if (lines_ != nullptr && boost::regex_search(line, line + length, what_, re_trim()))
      lines_->emplace_back(what_[1].first, what_[1].second);
    break;
  case AFTER_RESULT:
    break;
  }
  return 0;
}

int Line_Handler::handle_stderr_line(const char* line, std::size_t length)
{
  // When error-stream logging is off, these lines are dropped entirely.
  if (line == nullptr || length == 0 || !logging_stderr_)
    return 0;
  return handle_line(log_level_convert(line, length, what_), line, length);
}

Load_Incr_HFile_Line_Handler::Load_Incr_HFile_Line_Handler(unsigned int flags) : Text_Process_Handler(flags, 60)
{
}

int Load_Incr_HFile_Line_Handler::handle_stdout_line(const char* line, std::size_t length)
{
  if (line == nullptr || length == 0 || !(flags() & TPHF_LOG_CMD))
    return 0;
  return Text_Process_Handler::handle_stdout_line(line, length);
}

int Load_Incr_HFile_Line_Handler::handle_stderr_line(const char* line, std::size_t length)
{
  if (line == nullptr || length == 0)
    return 0;
  ACE_Log_Priority const priority = log_level_convert(line, length, what_);
  // The search excludes the literal's terminating NUL (sizeof - 1) and counts only at WARN level;
  // a later ERROR line can still turn SKIP into FAILED.
  if (priority == LM_WARNING &&
      std::search(line, line + length, NO_FILES_TO_LOAD, NO_FILES_TO_LOAD + sizeof(NO_FILES_TO_LOAD) - 1) !=
        line + length)
    result_ = SKIP;
  else if (priority == LM_ERROR)
    result_ = FAILED;
  return handle_line(priority, line, length);
}

}  // namespace shell
}  // namespace hbase
