#ifndef HOST_SERVANT_SERVANT_LOG_BACKEND_H
#define HOST_SERVANT_SERVANT_LOG_BACKEND_H

// Logging of a servant process: every record of every thread, from `lowest`
// priority up, goes to descriptor `fd` (the servant's standard error, read
// by its caller) as one encoded line (servant_log_line.h). 0, or -1 when
// the logger cannot be opened.

#include <ace/Log_Priority.h>

int open_servant_log(const char* program_name, int fd, ACE_Log_Priority lowest);

#endif
