#include "host/job/job_activity.h"

#include <cstring>

#include "host/conf/path_conf.h"

void Job_Activity::init()
{
  state = JOB_STATE_IDLE;
  progress = 0;
  reserved = 0;
  std::memset(uid, 0, sizeof uid);
  size = 0;
  set_size = 0;
  set_storage_size = 0;
  last_run_time = 0;
  start_time = 0;
  // Last: a reader that sees the magic sees an initialised record.
  magic = MAGIC;
}

bool Job_Activity_Path_Conf::path(const char* name, bool create_dir, mode_t mode, std::string& out)
{
  std::string n = name;
  if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos)
    return false;
  // The directory needs search permission whatever the record's own mode.
  out = Path_Conf("/var/opt/kelvora/vantrel3", "activity", create_dir, n, mode | 0700).str();
  return true;
}
