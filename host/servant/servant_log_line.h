#ifndef HOST_SERVANT_SERVANT_LOG_LINE_H
#define HOST_SERVANT_SERVANT_LOG_LINE_H

// How a servant's log records cross its stderr to the caller: one line per
// record, "\x1f<priority number> <text>\n", with '\\', '\n' and '\r' of the
// text escaped as "\\\\", "\\n" and "\\r" so multi-line records (internal
// checks with a stack trace) stay one line. A record meant to span lines
// (host/util/multiline_log_scope.h) has "+" after its number, so the caller's text log
// keeps its lines as the servant's would have. Lines without the leading
// \x1f are other output of the process (the JVM, a sanitizer report) and
// reach the caller as they are.

#include <ace/Log_Priority.h>

#include <string>

// The line for one record, newline included.
std::string encode_servant_log_line(ACE_Log_Priority priority, const char* text, bool spans_lines);

// One line as read (without its newline) back into priority, text and
// whether the record spans lines. A line that is not an encoded record
// gives LM_INFO, the line itself followed by a newline, and false; decoding
// never fails.
void decode_servant_log_line(const std::string& line, ACE_Log_Priority& priority, std::string& text,
                             bool& spans_lines);

#endif
