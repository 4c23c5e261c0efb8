#ifndef HOST_UTIL_PROCESS_LOG_H
#define HOST_UTIL_PROCESS_LOG_H

// Process-wide logging set-up for the host programs. All code logs through
// ACE_Log_Msg with the file and line in the text ("%N:%l", filled in by
// ACE_DEBUG/ACE_ERROR and the internal checks of lumo/check.h, which also use
// "%?" for a stack trace); this decides where lines go, what form they take
// and which priorities pass.

#include <ace/Log_Priority.h>
#include <ace/Log_Record.h>

#include <string>

// Names the process `program_name` in the logger, sends its entries to
// stderr as the text log, and lets every priority from `lowest` up pass for
// all threads. Each entry is one line, "<time>@<priority name>@<message>"
// (time as "2024-05-01 12:00:00.123"), the message in its text-log form
// (text_log_message.h): no value inside it can begin a line or reach the
// terminal as a control sequence. 0 on success, -1 when the logger cannot
// be opened.
int open_process_log(const char* program_name, ACE_Log_Priority lowest = LM_DEBUG);

// The text-log line of one record, as open_process_log writes it.
std::string text_log_line(const ACE_Log_Record& record);

// The process-wide priority mask that passes `lowest` and everything above.
unsigned long priority_mask_from(ACE_Log_Priority lowest);

// "trace", "debug", "info", "notice", "warning", "error", "critical",
// "alert", "emergency" (any case) to the priority; false for anything else.
bool log_priority_from_name(const char* name, ACE_Log_Priority& priority);

#endif
