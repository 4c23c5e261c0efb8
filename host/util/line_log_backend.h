#ifndef HOST_UTIL_LINE_LOG_BACKEND_H
#define HOST_UTIL_LINE_LOG_BACKEND_H

// The process's logger as one writer of whole lines: every record of every
// thread that passes the priority mask becomes the text `Format` makes of
// it, written whole to a descriptor, one record at a time. This is the one
// place a program's log reaches its descriptor, so what a line may hold is
// decided by the format alone.

#include <ace/Log_Priority.h>
#include <ace/Log_Record.h>

#include <string>

// The whole text of one record, line end included.
typedef std::string (*Log_Line_Format)(const ACE_Log_Record& record);

// Names the process `program_name` in the logger and sends every record
// from `lowest` priority up to `fd` as `format` makes it. The first call's
// descriptor and format stay for the life of the process. 0 on success, -1
// when the logger cannot be opened.
int open_line_log(const char* program_name, int fd, Log_Line_Format format, ACE_Log_Priority lowest);

#endif
