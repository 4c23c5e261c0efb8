#ifndef HOST_JOB_JOB_ACTIVITY_H
#define HOST_JOB_JOB_ACTIVITY_H

// The activity record of a job: a file of 4096 bytes mapped by the agent,
// which runs the job, and by the servant, which does its work, so each sees
// the other's writes at once. Every field is naturally aligned and read and
// written atomically; the layout is fixed (offsets below), so both processes
// agree whatever they were built with.
//
//   0 magic   4 state   8 progress   16 uid[16]   32 size   40 set_size
//   48 set_storage_size   56 last_run_time   64 start_time

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/job/job_state.h"
#include "host/util/mem_map_handle.h"

struct Job_Activity {
  // "JACT" in memory order.
  static const std::uint32_t MAGIC = 0x5443414A;

  std::atomic<std::uint32_t> magic;
  std::atomic<std::int32_t> state;     // Job_State
  std::atomic<std::int32_t> progress;  // percent
  std::uint32_t reserved;
  unsigned char uid[16];
  std::atomic<std::uint64_t> size;
  std::atomic<std::uint64_t> set_size;
  std::atomic<std::uint64_t> set_storage_size;
  std::atomic<std::int64_t> last_run_time;  // seconds since the epoch
  std::atomic<std::int64_t> start_time;

  // A fresh record: valid magic, idle, everything else 0.
  void init();
  bool valid() const { return magic.load() == MAGIC; }
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
                  std::atomic<std::int64_t>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free,
              "the record is shared between processes: its atomics must not take locks");
static_assert(sizeof(std::atomic<std::uint64_t>) == 8 && alignof(std::atomic<std::uint64_t>) == 8,
              "fields keep their natural size and alignment");
static_assert(offsetof(Job_Activity, state) == 4 && offsetof(Job_Activity, progress) == 8 &&
                  offsetof(Job_Activity, uid) == 16 && offsetof(Job_Activity, size) == 32 &&
                  offsetof(Job_Activity, set_size) == 40 &&
                  offsetof(Job_Activity, set_storage_size) == 48 &&
                  offsetof(Job_Activity, last_run_time) == 56 &&
                  offsetof(Job_Activity, start_time) == 64,
              "the record's layout is shared with other processes");

// Where activity records live: "/var/opt/kelvora/vantrel3/activity/NAME"
// (under VANTREL3_ROOT when set). The directory does not depend on
// COMPONENT, which a servant request may change.
struct Job_Activity_Path_Conf {
  // False for a name that is not one plain component (empty, ".", "..", or
  // holding '/').
  static bool path(const char* name, bool create_dir, mode_t mode, std::string& out);
};

typedef Mem_Map_Handle<Job_Activity, Job_Activity_Path_Conf, 4096> Job_Activity_Handle;

#endif
