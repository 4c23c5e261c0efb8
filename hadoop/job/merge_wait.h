#ifndef HADOOP_JOB_MERGE_WAIT_H
#define HADOOP_JOB_MERGE_WAIT_H

// A run that reads or writes a resource's sets in an MTF pool waits while
// the pool merges them. The wait polls every 30 s (scaled by the back-off
// setting) and gives up when the job is asked to stop: at CANCELING,
// PAUSING or ABORTING the run ends there and the job's state decides its
// outcome.

#include <string>

#include "host/job/job_activity.h"

namespace hadoop {

// Seconds between two merge queries.
const unsigned int MERGE_POLL_SECONDS = 30;

// True once the pool at `pool_url` (any url: only MTF pools merge) no
// longer merges the resource's sets; false (logged) when the job was
// asked to stop first.
bool wait_while_merging(const std::string& pool_url, const std::string& pool_uuid,
                        const std::string& minor_resource_id, const Job_Activity& act);

}  // namespace hadoop

#endif
