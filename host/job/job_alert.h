#ifndef HOST_JOB_JOB_ALERT_H
#define HOST_JOB_JOB_ALERT_H

// Job alerts: what the operator sees of a run's trouble. An alert has a
// level (7 error, 3 information), a 64-bit id, a second word (0 for a
// module id; 0x100000000000 marks a common code in the id) and parameters
// (null or an array of strings). It is reported through the job as an
// "alert" event.

#include <cstdint>

#include "host/json/value.h"

class Job;

struct Error_ID {
  // A module id: the level is its top four bits.
  explicit Error_ID(std::uint64_t module_id)
    : level(static_cast<int>(module_id >> 60)), id(module_id), word(0)
  {
  }
  Error_ID(int level_, std::uint64_t id_, std::uint64_t word_) : level(level_), id(id_), word(word_) {}

  int level;
  std::uint64_t id;
  std::uint64_t word;
};

// `count`: how many times the alert is raised (1). 0 on success.
int write_job_alert(Job& job, const Error_ID& error, const json_spirit::Value& params, int count);
int write_job_alert(Job& job, int level, std::uint64_t id, std::uint64_t word,
                    const json_spirit::Value& params, int count);

#endif
