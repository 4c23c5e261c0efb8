/*
 * Opens a line log whose records are each written to `fd` as one line by encode_servant_log_line,
 * which Log_Forwarder decodes on the caller's side.
 */
#include "host/servant/servant_log_backend.h"

#include "host/servant/servant_log_line.h"
#include "host/util/line_log_backend.h"
#include "host/util/multiline_log_scope.h"

namespace {

std::string servant_log_line(const ACE_Log_Record& record)
{
  // The spans-lines flag is read when the record is formatted.
  return encode_servant_log_line(static_cast<ACE_Log_Priority>(record.type()), record.msg_data(),
                                 log_entry_spans_lines());
}

}  // namespace

int open_servant_log(const char* program_name, int fd, ACE_Log_Priority lowest)
{
  return open_line_log(program_name, fd, servant_log_line, lowest);
}
