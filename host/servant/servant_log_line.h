#ifndef HOST_SERVANT_SERVANT_LOG_LINE_H
#define HOST_SERVANT_SERVANT_LOG_LINE_H

// How a servant's log records cross its stderr to the caller: one line per
// record, "\x1f<priority number> <text>\n", with '\\', '\n' and '\r' of the
// text escaped as "\\\\", "\\n" and "\\r" so multi-line records (internal
// checks with a stack trace) stay one line. Lines without the leading \x1f
// are other output of the process (the JVM, a sanitizer report) and reach
// the caller as they are.

#include <ace/Log_Priority.h>

#include <string>

// The line for one record, newline included.
std::string encode_servant_log_line(ACE_Log_Priority priority, const char* text);

// One line as read (without its newline) back into priority and text. A
// line that is not an encoded record gives LM_INFO and the line itself
// followed by a newline; decoding never fails.
void decode_servant_log_line(const std::string& line, ACE_Log_Priority& priority, std::string& text);

#endif
