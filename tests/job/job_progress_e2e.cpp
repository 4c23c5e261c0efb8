// The progress thread of a job's servant call reports what another process
// (the activity tool, standing in for the servant) writes into the job's
// activity record, and never writes the record itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "hadoop/job/progress_reporter.h"
#include "tests/job/test_executor.h"

using job_test::Event_Log;
using job_test::script;

namespace {

// Runs the activity tool through the shell to write `percent` into the named record from another
// process; the record id is single-quoted, and 0 means the command succeeded.
int set_progress(const std::string& record, int percent)
{
  std::string const cmd = std::string(HADOOP_BINARY_DIR) + "/testing/activity/activity_tool set-progress '" +
                          record + "' " + std::to_string(percent);
  return std::system(cmd.c_str());
}

// Progress values in the order their events arrived.
std::vector<int> progress_values(const Event_Log& log)
{
  std::vector<int> out;
  for (const auto& e : log.events())
    if (e.at("event").get_str() == "progress")
      out.push_back(e.at("progress").get_int());
  return out;
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Waits (at most 10 s) until a progress event with `percent` arrived.
bool reported(const Event_Log& log, int percent)
{
  for (int i = 0; i < 1000; ++i) {
    if (contains(progress_values(log), percent))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// run_with puts `work` into the shared test script, creates a job from a new definition, and
// starts it. It then waits up to 20 s for completion and 10 s for the job thread to end, and
// returns the final activity state.
class Job_Progress : public ::testing::Test {
protected:
  int run_with(std::function<bool(Job&, Job_Activity&, Job_Event_Handler&)> work)
  {
    // Adapts the three-argument work to the script's signature, dropping the options.
    script().work = [work](Job& job, Job_Activity& act, Job_Event_Handler& evt, const Action_Options*) {
      return work(job, act, evt);
    };
    // Kept in def_ so the work can reach the definition's id, which names the record.
    def_ = job_test::make_definition();
    Job_var job = creator_.create(def_);
    job->set_event_sink(events_);
    EXPECT_EQ(job->start(nullptr), 0);
    EXPECT_TRUE(job->wait_complete(20000));
    EXPECT_TRUE(job->wait_job_thread_gone(10000));
    return job->activity().state.load();
  }

  job_test::Test_Job_Creator creator_;
  std::shared_ptr<Event_Log> events_ = std::make_shared<Event_Log>();
  Job_Definition_var def_;
};

}  // namespace

TEST_F(Job_Progress, ReportsFollowTheValueAnotherProcessWrites)
{
  std::vector<int> record_after;
  // The work runs on the job's thread, with the reporter polling the record meanwhile.
  int const state = run_with([this, &record_after](Job& job, Job_Activity& act, Job_Event_Handler& evt) {
    hadoop::Progress_Reporter progress(job, act, evt);
    progress.start();
    bool ok = set_progress(def_->id(), 37) == 0 && reported(*events_, 37);
    // 64 is written only once 37 was reported, so both values are seen in order.
    ok = ok && set_progress(def_->id(), 64) == 0 && reported(*events_, 64);
    progress.stop();
    // Reading never writes back: the record keeps what was written.
    record_after.push_back(act.progress.load());
    return ok;
  });
  EXPECT_EQ(state, JOB_STATE_COMPLETED);
  std::vector<int> values = progress_values(*events_);
  ASSERT_FALSE(values.empty());
  // The written values only rise, so the reports must too.
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(values.back(), 64);
  EXPECT_EQ(record_after, std::vector<int>{64});
}

TEST_F(Job_Progress, ACallShorterThanThePeriodStillReportsOnce)
{
  run_with([](Job& job, Job_Activity& act, Job_Event_Handler& evt) {
    // Set before the reporter starts, so its single report must carry 12 even though stop follows
    // at once.
    act.progress = 12;
    hadoop::Progress_Reporter progress(job, act, evt);
    progress.start();
    progress.stop();
    return true;
  });
  EXPECT_EQ(progress_values(*events_), std::vector<int>{12});
}
