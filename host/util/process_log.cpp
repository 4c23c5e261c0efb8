/*
 * Builds the stderr text log: text_log_line renders a record as time, priority name and escaped
 * message joined by '@', and open_process_log installs it through open_line_log.
 * priority_mask_from and log_priority_from_name turn a configured lowest priority into ACE's mask.
 */
#include "host/util/process_log.h"

#include <ace/ACE.h>
#include <ace/Time_Value.h>
#include <strings.h>
#include <unistd.h>

#include "host/util/line_log_backend.h"
#include "host/util/multiline_log_scope.h"
#include "host/util/text_log_message.h"

std::string text_log_line(const ACE_Log_Record& record)
{
  // ACE's own "YYYY-MM-DD hh:mm:ss.uuuuuu", to milliseconds as its verbose
  // lines have always shown it.
  ACE_TCHAR time[27];
  if (ACE::timestamp(record.time_stamp(), time, sizeof time) == nullptr)
    time[0] = '\0';
  // Cutting at index 23 keeps milliseconds: "2024-05-01 12:00:00.123456" becomes "2024-05-01
  // 12:00:00.123".
  time[23] = '\0';
  std::string line = time;
  line += '@';
  line += ACE_Log_Record::priority_name(static_cast<ACE_Log_Priority>(record.type()));
  line += '@';
  line += text_log_message(record.msg_data(), log_entry_spans_lines());
  return line;
}

int open_process_log(const char* program_name, ACE_Log_Priority lowest)
{
  return open_line_log(program_name, STDERR_FILENO, text_log_line, lowest);
}

unsigned long priority_mask_from(ACE_Log_Priority lowest)
{
  unsigned long const all = (static_cast<unsigned long>(LM_MAX) << 1) - 1;
  // ACE priorities are single bits, so lowest minus one sets every lower bit: for a lowest of 4,
  // below is 3 and the mask clears bits 0 and 1.
  unsigned long const below = static_cast<unsigned long>(lowest) - 1;
  return all & ~below;
}

bool log_priority_from_name(const char* name, ACE_Log_Priority& priority)
{
  static const struct {
    const char* name;
    ACE_Log_Priority priority;
  } table[] = {
    {"trace", LM_TRACE},     {"debug", LM_DEBUG},       {"info", LM_INFO},
    {"notice", LM_NOTICE},   {"warning", LM_WARNING},   {"error", LM_ERROR},
    {"critical", LM_CRITICAL}, {"alert", LM_ALERT},     {"emergency", LM_EMERGENCY},
  };
  if (name == nullptr)
    return false;
  for (const auto& row : table) {
    if (::strcasecmp(row.name, name) == 0) {
      priority = row.priority;
      return true;
    }
  }
  return false;
}
