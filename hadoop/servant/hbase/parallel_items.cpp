/*
 * Checks shared by the parallel HBase requests: the form of a job id, a tool directory, the item
 * count and whether the job is being cancelled. Each check that fails logs its reason. The checks
 * that take a Request_Frame also answer it, so a false return from them means the request already
 * has its reply.
 */
#include "hadoop/servant/hbase/parallel_items.h"

#include "hadoop/common/utils.h"
#include "hadoop/hbase_client/shell_arguments.h"

namespace hbase {

bool is_job_def_id(const std::string& id)
{
  // An empty id, one over 128 characters, or one starting with '.' (so "." and ".." as well) is
  // refused before any character is scanned.
  if (id.empty() || id.size() > 128 || id[0] == '.')
    return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

bool tool_path_ok(const char* what, const std::string& path)
{
  if (shell::is_tool_path(path))
    return true;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Refused %s '%s'.\n"), what, shell::printable(path).c_str()));
  return false;
}

bool Job_Watch::open(Request_Frame& frame, const std::string& job_def_id)
{
  if (!is_job_def_id(job_def_id)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Refused job id '%s'.\n"), shell::printable(job_def_id).c_str()));
    return frame.refuse(JSON_RPC_INVALID_PARAMS, "Invalid job_def_id");
  }
  // Read only: the servant never changes the job's state.
  if (act_.open(job_def_id.c_str(), false, true, 0750) != 0 || !act_ || !act_->valid()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to open activity object of job %s.\n"), job_def_id.c_str()));
    return frame.refuse(JSON_RPC_INTERNAL_ERROR, "Failed to open activity object of job");
  }
  return true;
}

bool Job_Watch::canceled() const
{
  // False when no record is open, so a watch whose open failed never stops the scheduler.
  return act_ && is_job_canceled(act_.get());
}

bool admit_item_count(Request_Frame& frame, std::size_t count)
{
  if (count <= MAX_PARALLEL_ITEMS)
    return true;
  ACE_ERROR((LM_ERROR, ACE_TEXT("A request names %B tables; at most %B are allowed.\n"), count, MAX_PARALLEL_ITEMS));
  return frame.refuse(JSON_RPC_INVALID_PARAMS, "Too many items");
}

}  // namespace hbase
