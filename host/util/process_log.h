#ifndef HOST_UTIL_PROCESS_LOG_H
#define HOST_UTIL_PROCESS_LOG_H

// Process-wide logging set-up for the host programs. All code logs through
// ACE_Log_Msg with the file and line in the text ("%N:%l", filled in by
// ACE_DEBUG/ACE_ERROR and the internal checks of lumo/check.h, which also use
// "%?" for a stack trace); this only decides where lines go and which
// priorities pass.

#include <ace/Log_Priority.h>

// Names the process `program_name` in the logger, sends lines to stderr
// (with a timestamp and the priority name when `verbose`), and lets every
// priority from `lowest` up pass for all threads. 0 on success, -1 when the
// logger cannot be opened.
int open_process_log(const char* program_name, ACE_Log_Priority lowest = LM_DEBUG,
                     bool verbose = true);

// The process-wide priority mask that passes `lowest` and everything above.
unsigned long priority_mask_from(ACE_Log_Priority lowest);

// "trace", "debug", "info", "notice", "warning", "error", "critical",
// "alert", "emergency" (any case) to the priority; false for anything else.
bool log_priority_from_name(const char* name, ACE_Log_Priority& priority);

#endif
