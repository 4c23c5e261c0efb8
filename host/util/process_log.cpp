#include "host/util/process_log.h"

#include <ace/Log_Msg.h>
#include <strings.h>

int open_process_log(const char* program_name, ACE_Log_Priority lowest, bool verbose)
{
  ACE_Log_Msg* log = ACE_Log_Msg::instance();
  unsigned long flags = ACE_Log_Msg::STDERR;
  if (verbose)
    flags |= ACE_Log_Msg::VERBOSE_LITE;
  if (log->open(program_name != nullptr ? program_name : "", flags) != 0)
    return -1;
  log->priority_mask(priority_mask_from(lowest), ACE_Log_Msg::PROCESS);
  return 0;
}

unsigned long priority_mask_from(ACE_Log_Priority lowest)
{
  unsigned long const all = (static_cast<unsigned long>(LM_MAX) << 1) - 1;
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
