#ifndef HOST_JOB_JOB_ACTIVITY_H
#define HOST_JOB_JOB_ACTIVITY_H

// The activity record of a job: one page shared by the agent (which runs the
// job and sets its state) and the servant (which works for it and watches
// the state to stop early). Named by the job definition's uuid, kept under
// "/var/opt/kelvora/vantrel3/$COMPONENT/activity".
//
// Only the part of the record that cancellation reads is laid out here:
// a record is valid when `magic` holds JOB_ACTIVITY_MAGIC, and `state` is
// the job's Job_State. Both are lock-free atomics, readable without a lock
// from any process that maps the record.

#include <atomic>
#include <cstdint>

#include "host/conf/path_conf.h"
#include "host/job/job_state.h"
#include "host/util/mem_map_handle.h"

// "JACT" in memory order on a little-endian machine.
constexpr std::uint32_t JOB_ACTIVITY_MAGIC = 0x5443414Au;

struct Job_Activity {
  std::atomic<std::uint32_t> magic;
  std::atomic<std::int32_t> state;  // Job_State
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "shared across processes");
static_assert(std::atomic<std::int32_t>::is_always_lock_free, "shared across processes");

class Job_Activity_Path_Conf : public Path_Conf {
public:
  Job_Activity_Path_Conf(const char* name, bool create, mode_t mode)
    : Path_Conf("/var/opt/kelvora/vantrel3/$COMPONENT", "activity", create, name, mode)
  {
  }
};

typedef Mem_Map_Handle<Job_Activity, Job_Activity_Path_Conf, 4096> Job_Activity_Handle;

#endif
