// The host job engine's small pieces: uuids, alerts, mutexes by key, and a
// job's activity record and reports.
#include <gtest/gtest.h>

#include <cstring>

#include "host/job/job.h"
#include "host/job/job_alert.h"
#include "host/job/job_event_handler.h"
#include "host/job/job_mutex.h"
#include "host/job/uuid.h"
#include "tests/support/log_capture.h"

namespace {

// Keeps each event object the job sends, in arrival order, so tests can check both the count and
// each event's fields by index.
struct Collect : Job_Event_Sink {
  void job_event(const json_spirit::Object& event) override { events.push_back(event); }
  std::vector<json_spirit::Object> events;
};

// The definition carries only an id. The id also names the activity record the job maps, so two
// jobs built with the same id share one record.
Job_var plain_job(const std::string& id)
{
  Job_Definition_var def(new Job_Definition());
  def->id(id);
  return Job_var(new Job(def));
}

}  // namespace

TEST(Uuid, TextAndBytes)
{
  unsigned char b[16];
  // Mixed-case hex is accepted. The expected bytes follow the text two digits at a time, with the
  // dashes dropped.
  ASSERT_TRUE(uuid_string_to_binary("0F8FAD5B-d9cb-469f-a165-70867728950e", b));
  const unsigned char expected[16] = {0x0f, 0x8f, 0xad, 0x5b, 0xd9, 0xcb, 0x46, 0x9f,
                                      0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e};
  EXPECT_EQ(std::memcmp(b, expected, 16), 0);
  // The refused forms are an empty string, one digit short, one digit too many, a wrong separator
  // and a non-hex digit.
  for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950e0",
                          "0f8fad5bXd9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950g"}) {
    // Filling with 0xff first shows that a refused string sets all 16 output bytes to zero rather
    // than leaving them as they were.
    std::memset(b, 0xff, 16);
    EXPECT_FALSE(uuid_string_to_binary(bad, b)) << bad;
    EXPECT_EQ(std::memcmp(b, std::string(16, '\0').data(), 16), 0) << bad;
  }
  std::string const fresh = new_uuid_string();
  EXPECT_TRUE(uuid_string_to_binary(fresh, b)) << fresh;
  // Index 14 is the first character of the third group. RFC 4122 puts the version there, and 4
  // marks a random UUID.
  EXPECT_EQ(fresh[14], '4');
  EXPECT_NE(fresh, new_uuid_string());
}

TEST(Job_Engine, AlertsAreReportedWithTheirIdsAndParameters)
{
  Job_var job = plain_job("alert-test");
  auto sink = std::make_shared<Collect>();
  job->set_event_sink(sink);
  write_job_alert(*job, Error_ID(0x70000031c000000eull), json_spirit::Array{"/tmp/x"}, 1);
  write_job_alert(*job, 7, 44, 0x100000000000ull, json_spirit::Value::null, 1);
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(sink->events[0].at("level"), json_spirit::Value(7));
  EXPECT_EQ(sink->events[0].at("id"), json_spirit::Value("0x70000031c000000e"));
  EXPECT_EQ(sink->events[0].at("params"), json_spirit::Value(json_spirit::Array{"/tmp/x"}));
  EXPECT_EQ(sink->events[0].at("definition"), json_spirit::Value("alert-test"));
  // 44 is 0x2c. Ids and words are both written as 0x followed by 16 zero-padded lowercase hex
  // digits.
  EXPECT_EQ(sink->events[1].at("id"), json_spirit::Value("0x000000000000002c"));
  EXPECT_EQ(sink->events[1].at("word"), json_spirit::Value("0x0000100000000000"));
}

TEST(Job_Engine, OneMutexPerKey)
{
  // get hands out one object per key for the whole process, so the check compares addresses.
  EXPECT_EQ(&Job_Mutex::get("minor-1"), &Job_Mutex::get("minor-1"));
  EXPECT_NE(&Job_Mutex::get("minor-1"), &Job_Mutex::get("minor-2"));
}

TEST(Job_Engine, ADefinitionIdThatNamesNoRecordRunsOnAPrivateOne)
{
  test_support::Log_Capture log;
  // "../escape" cannot name an activity file, so the job logs a warning and falls back to a record
  // of its own that is still initialised and idle.
  Job_var job = plain_job("../escape");
  EXPECT_TRUE(log.contains(LM_WARNING, "keeps its activity in this process only"));
  EXPECT_TRUE(job->activity().valid());
  EXPECT_EQ(job->activity().state.load(), JOB_STATE_IDLE);
}

TEST(Job_Engine, EventsSetTheActivityAndAreReported)
{
  Job_var job = plain_job("events-test");
  auto sink = std::make_shared<Collect>();
  job->set_event_sink(sink);
  // Each handler call updates the activity state and sends one event, so start, progress and
  // failure give three events in that order.
  Job_Event_Handler evt(*job);
  evt.handle_start_job();
  EXPECT_EQ(job->activity().state.load(), JOB_STATE_RUNNING);
  evt.handle_progress(40, 1, 2, 3);
  // The printf-style arguments are formatted into the message, so 17 fills in %d.
  evt.handle_failure(66, "subtype %d is not supported", 17);
  EXPECT_EQ(job->activity().state.load(), JOB_STATE_ERROR);
  ASSERT_EQ(sink->events.size(), 3u);
  EXPECT_EQ(sink->events[1].at("progress"), json_spirit::Value(40));
  EXPECT_EQ(sink->events[2].at("message"), json_spirit::Value("subtype 17 is not supported"));
  EXPECT_EQ(sink->events[2].at("code"), json_spirit::Value(66));
  // Nothing was started, so there is nothing to wait for.
  EXPECT_TRUE(job->wait_complete(0));
}

TEST(Job_Engine, ARunReportsItsOwnOutcomeWhateverTheSharedRecordSays)
{
  // Two agents running one definition map one activity record; each
  // reports, and ends with, the state its own run set.
  Job_var mine = plain_job("shared-record");
  Job_var theirs = plain_job("shared-record");
  auto sink = std::make_shared<Collect>();
  mine->set_event_sink(sink);
  Job_Event_Handler(*mine).handle_start_job();
  Job_Event_Handler(*theirs).handle_start_job();
  Job_Event_Handler(*mine).handle_success();
  Job_Event_Handler(*theirs).handle_failure(-1, nullptr);
  // The shared record holds whichever run wrote last, here the failure, while run_state keeps each
  // job's own outcome.
  EXPECT_EQ(mine->activity().state.load(), JOB_STATE_ERROR);
  EXPECT_EQ(mine->run_state(), JOB_STATE_COMPLETED);
  EXPECT_EQ(theirs->run_state(), JOB_STATE_ERROR);
  // The complete event reports this job's run state, COMPLETED, not the ERROR left in the shared
  // record.
  mine->complete();
  ASSERT_FALSE(sink->events.empty());
  EXPECT_EQ(sink->events.back().at("event"), json_spirit::Value("complete"));
  EXPECT_EQ(sink->events.back().at("state"), json_spirit::Value(static_cast<int>(JOB_STATE_COMPLETED)));
}
