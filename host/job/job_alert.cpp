/*
 * Builds an "alert" event from an Error_ID, its parameters and a count, and passes it to the job's
 * report; both overloads end there and return 0.
 */
#include "host/job/job_alert.h"

#include <cinttypes>
#include <cstdio>

#include "host/job/job.h"

namespace {

// Fixed width: 0x1F becomes "0x000000000000001f", which is 18 characters plus the terminator, well
// within 24.
std::string hex64(std::uint64_t v)
{
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
  return text;
}

}  // namespace

int write_job_alert(Job& job, const Error_ID& error, const json_spirit::Value& params, int count)
{
  json_spirit::Object event;
  event["event"] = "alert";
  event["level"] = error.level;
  event["id"] = hex64(error.id);
  event["word"] = hex64(error.word);
  event["params"] = params;
  event["count"] = count;
  job.report(std::move(event));
  return 0;
}

int write_job_alert(Job& job, int level, std::uint64_t id, std::uint64_t word,
                    const json_spirit::Value& params, int count)
{
  return write_job_alert(job, Error_ID(level, id, word), params, count);
}
