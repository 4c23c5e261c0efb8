/*
 * Holds a run while an MTF pool merges a resource's sets, polling the file backup's merge query
 * and sleeping a scaled interval between polls. Before each sleep it reads the job's activity
 * state, so a cancel, pause or abort ends the wait with false.
 */
#include "hadoop/job/merge_wait.h"

#include <ace/Log_Msg.h>

#include "host/file_backup/backupd_lookups.h"
#include "host/util/backoff_sleep.h"
#include "lumo/uri_scheme.h"

namespace hadoop {

namespace {

bool asked_to_stop(const Job_Activity& act)
{
  int const state = act.state.load();
  return state == JOB_STATE_CANCELING || state == JOB_STATE_PAUSING || state == JOB_STATE_ABORTING;
}

}  // namespace

bool wait_while_merging(const std::string& pool_url, const std::string& pool_uuid,
                        const std::string& minor_resource_id, const Job_Activity& act)
{
  // A pool whose url is not MTF returns at once, without any query.
  if (!is_mtf_uri(pool_url.c_str()))
    return true;
  // The stop check follows each positive merge query. A stop asked while the pool is not merging
  // therefore does not make this return false.
  while (file_backup::is_merging(pool_url, pool_uuid, minor_resource_id)) {
    if (asked_to_stop(act))
      ACE_ERROR_RETURN((LM_ERROR, "Stopped waiting for pool '%s' to finish merging: the job is stopping.\n",
                        pool_uuid.c_str()),
                       false);
    ACE_DEBUG((LM_DEBUG, "Pool '%s' is merging; waiting %u seconds.\n", pool_uuid.c_str(), MERGE_POLL_SECONDS));
    backoff_sleep(MERGE_POLL_SECONDS);
  }
  return true;
}

}  // namespace hadoop
