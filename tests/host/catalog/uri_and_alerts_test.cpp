#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/util/uri.h"
#include "host/jsonrpc/json_rpc_alert.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

TEST(URI_Path, SetAndSegmented)
{
  URI uri;
  ASSERT_TRUE(uri.path("//a/b%2Fc//d/", true));
  std::vector<std::string> segments;
  ASSERT_TRUE(uri.path_segments(segments, false));
  EXPECT_EQ(segments, (std::vector<std::string>{"a", "b/c", "d"}));
  ASSERT_TRUE(uri.path_segments(segments, true));
  EXPECT_EQ(segments, (std::vector<std::string>{"a", "b%2Fc", "d"}));
  // A path given as plain text keeps '%' literal.
  ASSERT_TRUE(uri.path("/50%/x", false));
  ASSERT_TRUE(uri.path_segments(segments, false));
  EXPECT_EQ(segments, (std::vector<std::string>{"50%", "x"}));
  EXPECT_FALSE(uri.path("/a%00", true));
}

// A job that records what it is given, as the job engine's alerts would.
struct Recording_Job {
  std::vector<std::string> alerts;
};

void write_job_alert(Recording_Job& job, int level, std::uint64_t id, std::uint64_t word, const Value& params,
                     int flags)
{
  job.alerts.push_back(std::to_string(level) + " " + std::to_string(id) + " " + std::to_string(word) + " " +
                       (params.is_null() ? "null" : params.get_array().front().get_str()) + " " +
                       std::to_string(flags));
}

TEST(Result_Alerts, EveryAlertOfTheResultReachesTheJob)
{
  Object result;
  ASSERT_EQ(add_alert_to_result(result, 7, 0x70000031c0000009ull, Value(), 1), 0);
  ASSERT_EQ(add_alert_to_result(result, 7, 0x70000031c000000aull, Value(Array{Value("/data")}), 1), 0);
  result["alerts"].get_array().push_back(Value("not an alert"));
  Recording_Job job;
  test_support::Log_Capture log;
  send_alert_from_result(job, result);
  EXPECT_EQ(job.alerts, (std::vector<std::string>{"7 8070450745922551817 0 null 1",
                                                  "7 8070450745922551818 0 /data 1"}));
  EXPECT_TRUE(log.contains(LM_ERROR, "has no id")) << log.text();
  EXPECT_TRUE(read_result_alerts(Object{}).empty());
}

}  // namespace
