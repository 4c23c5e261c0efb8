// The job run and executor templates in-process with a test executor: the
// run's frame (password, precondition, pre-action, work, post-action) and
// the outcome chosen from the activity state, and the control operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/job/test_executor.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using job_test::Event_Log;
using job_test::make_definition;
using job_test::script;
using job_test::Test_Job;
using job_test::Test_Job_Creator;

namespace {

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Waits (at most 10 s) until `done` holds.
template <typename F>
bool eventually(F done)
{
  for (int i = 0; i < 1000; ++i) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class Job_Templates : public ::testing::Test {
protected:
  Job_Templates()
  {
    script().work = nullptr;
    script().executed = 0;
    script().removes = 0;
    script().ondemand_removes = 0;
    script().options_given = 0;
    script().updates = 0;
    script().rollbacks = 0;
    script().setup_ondemand_result = true;
  }

  Job_var create(const Job_Definition_var& def)
  {
    Job_var job = creator_.create(def);
    if (job)
      job->set_event_sink(events_);
    return job;
  }

  // Starts a run and waits for it; the final activity state.
  int run(const Job_Definition_var& def, const Action_Options* opts = nullptr)
  {
    job_ = create(def);
    EXPECT_TRUE(job_);
    if (!job_)
      return -1;
    EXPECT_EQ(job_->start(opts), 0);
    EXPECT_TRUE(job_->wait_complete(10000));
    EXPECT_TRUE(job_->wait_job_thread_gone(10000));
    return job_->activity().state.load();
  }

  // Work that waits until the engine moved the state away from RUNNING,
  // then gives up.
  static bool wait_for_control(Job&, Job_Activity& act, Job_Event_Handler&, const Action_Options*)
  {
    eventually([&act] { return act.state.load() != JOB_STATE_RUNNING; });
    return false;
  }

  Test_Job_Creator creator_;
  std::shared_ptr<Event_Log> events_ = std::make_shared<Event_Log>();
  Job_var job_;
  test_support::Temp_Dir dir_;
};

}  // namespace

TEST_F(Job_Templates, ARunThatWorksSucceedsAndStampsTheUid)
{
  EXPECT_EQ(run(make_definition()), JOB_STATE_COMPLETED);
  EXPECT_EQ(events_->names(), (std::vector<std::string>{"start", "success", "complete"}));
  EXPECT_EQ(script().executed.load(), 1);
  const unsigned char expected[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                      0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(std::memcmp(job_->activity().uid, expected, 16), 0);
  EXPECT_GT(job_->activity().start_time.load(), 0);
}

TEST_F(Job_Templates, StopAndPauseDuringTheWorkEndAsCanceledAndPaused)
{
  struct Case {
    int (Job::*control)(const Action_Options*);
    int final_state;
    const char* outcome;
  } const cases[] = {
    {&Job::stop, JOB_STATE_CANCELED, "canceled"},
    {&Job::pause, JOB_STATE_PAUSED, "paused"},
  };
  for (const auto& c : cases) {
    events_ = std::make_shared<Event_Log>();
    script().work = &Job_Templates::wait_for_control;
    Job_var job = create(make_definition());
    ASSERT_EQ(job->start(nullptr), 0);
    ASSERT_TRUE(eventually([&job] { return job->activity().state.load() == JOB_STATE_RUNNING; }));
    EXPECT_EQ((job.get()->*c.control)(nullptr), 0);
    ASSERT_TRUE(job->wait_complete(10000));
    EXPECT_TRUE(job->wait_job_thread_gone(10000));
    EXPECT_EQ(job->activity().state.load(), c.final_state) << c.outcome;
    EXPECT_EQ(events_->names(), (std::vector<std::string>{"start", c.outcome, "complete"}));
  }
}

// The activity record is shared by every process running the definition:
// a run asked to stop (here, or through the record) ends canceled whatever
// another process writes there afterwards, and only a stop makes a failed
// run canceled.
TEST_F(Job_Templates, AStoppedRunEndsCanceledWhateverTheSharedRecordSaysAfterwards)
{
  struct Case {
    bool stopped_here;
    int written_after;  // by another process's run, before this one ends
    const char* outcome;
  } const cases[] = {
    {true, JOB_STATE_CANCELED, "canceled"},   // the other run ended on the stop first
    {true, JOB_STATE_RUNNING, "canceled"},    // another run started meanwhile
    {false, JOB_STATE_CANCELED, "canceled"},  // the stop came through the record
    {false, JOB_STATE_ERROR, "failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stopped_here ? "stopped here, " : "") + c.outcome);
    events_ = std::make_shared<Event_Log>();
    script().work = [&c](Job& job, Job_Activity& act, Job_Event_Handler&, const Action_Options*) {
      if (c.stopped_here)
        job.stop(nullptr);
      act.state = c.written_after;
      return false;
    };
    run(make_definition());
    EXPECT_EQ(events_->names(), (std::vector<std::string>{"start", c.outcome, "complete"}));
  }
}

// A signal may reach the agent just after a run ended, before the agent
// saw it end: the outcome stays the one the run reported.
TEST_F(Job_Templates, AStopAfterTheRunEndedLeavesItsOutcome)
{
  EXPECT_EQ(run(make_definition()), JOB_STATE_COMPLETED);
  EXPECT_EQ(job_->stop(nullptr), 0);
  EXPECT_EQ(job_->completed_state(), JOB_STATE_COMPLETED);
  EXPECT_EQ(job_->activity().state.load(), JOB_STATE_COMPLETED);
  EXPECT_EQ(events_->names(), (std::vector<std::string>{"start", "success", "complete"}));
}

namespace {

// Calls `control` on the job from inside the delivery of its outcome event,
// as the engine's stop does when a slow reader holds the job's thread
// there.
class Control_At_Outcome : public Event_Log {
public:
  Control_At_Outcome(std::string outcome, std::function<void(Job&)> control)
    : outcome_(std::move(outcome)), control_(std::move(control))
  {
  }
  void job_event(const json_spirit::Object& event) override
  {
    if (job_ != nullptr && event.at("event").get_str() == outcome_)
      control_(*job_);
    Event_Log::job_event(event);
  }
  Job* job_ = nullptr;

private:
  std::string const outcome_;
  std::function<void(Job&)> const control_;
};

}  // namespace

// Once the run has its outcome, the engine's control operations change
// neither what it completes with nor the record other processes read.
TEST_F(Job_Templates, AControlRequestWhileTheOutcomeIsReportedLeavesIt)
{
  struct Case {
    const char* name;
    bool works;
    std::function<void(Job&)> control;
  } const cases[] = {
      {"stop", true, [](Job& job) { job.stop(nullptr); }},
      {"abort", true, [](Job& job) { static_cast<Test_Job&>(job).abort_i(); }},
      {"abort with options", true, [](Job& job) { job.abort_i(nullptr); }},
      {"pause", true, [](Job& job) { job.pause(nullptr); }},
      {"stop after a failure", false, [](Job& job) { job.stop(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const outcome = c.works ? "success" : "failure";
    int const state = c.works ? JOB_STATE_COMPLETED : JOB_STATE_ERROR;
    auto sink = std::make_shared<Control_At_Outcome>(outcome, c.control);
    events_ = sink;
    bool const works = c.works;
    script().work = [works](Job&, Job_Activity&, Job_Event_Handler&, const Action_Options*) { return works; };
    job_ = create(make_definition());
    sink->job_ = job_.get();
    ASSERT_EQ(job_->start(nullptr), 0);
    ASSERT_TRUE(job_->wait_complete(10000));
    EXPECT_TRUE(job_->wait_job_thread_gone(10000));
    EXPECT_EQ(job_->completed_state(), state);
    EXPECT_EQ(job_->activity().state.load(), state);
    EXPECT_EQ(events_->names(), (std::vector<std::string>{"start", outcome, "complete"}));
    EXPECT_EQ(events_->events().back().at("state").get_int(), state);
  }
}

// Another process that starts a run of the definition resets the record
// they share; a run being stopped here writes its stop back there, and
// nothing else: not a state of its own that is no stop, not over another
// stop, not once it has its outcome.
TEST_F(Job_Templates, ARunBeingStoppedKeepsItsStopInTheSharedRecord)
{
  struct Case {
    const char* name;
    std::function<void(Job&)> control;  // before the other process writes
    int written;                        // by the other process
    int kept;                           // the record after keep_stop_in_record
  } const cases[] = {
      {"stopped, another run started", [](Job& job) { job.stop(nullptr); }, JOB_STATE_RUNNING,
       JOB_STATE_CANCELING},
      {"stopped, the record reset", [](Job& job) { job.stop(nullptr); }, JOB_STATE_IDLE, JOB_STATE_CANCELING},
      {"aborted", [](Job& job) { static_cast<Test_Job&>(job).abort_i(); }, JOB_STATE_STARTING,
       JOB_STATE_ABORTING},
      {"stopped, the other run ended canceled", [](Job& job) { job.stop(nullptr); }, JOB_STATE_CANCELED,
       JOB_STATE_CANCELED},
      {"not stopped", [](Job&) {}, JOB_STATE_RUNNING, JOB_STATE_RUNNING},
      {"stopped through the record only", [](Job&) {}, JOB_STATE_CANCELING, JOB_STATE_CANCELING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_ = std::make_shared<Event_Log>();
    int kept = -1;
    script().work = [&c, &kept](Job& job, Job_Activity& act, Job_Event_Handler&, const Action_Options*) {
      c.control(job);
      act.state = c.written;
      job.keep_stop_in_record();
      kept = act.state.load();
      return false;
    };
    run(make_definition());
    EXPECT_EQ(kept, c.kept);
    // Once the run has ended, the record is what it left there.
    int const outcome = job_->activity().state.load();
    job_->activity().state = JOB_STATE_RUNNING;
    job_->keep_stop_in_record();
    EXPECT_EQ(job_->activity().state.load(), JOB_STATE_RUNNING) << outcome;
  }
}

TEST_F(Job_Templates, AFailingWorkIsAFailureWithCodeMinusOne)
{
  script().work = [](Job&, Job_Activity&, Job_Event_Handler&, const Action_Options*) { return false; };
  EXPECT_EQ(run(make_definition()), JOB_STATE_ERROR);
  auto events = events_->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].at("event"), json_spirit::Value("failure"));
  EXPECT_EQ(events[1].at("code"), json_spirit::Value(-1));
}

TEST_F(Job_Templates, AFailingPreconditionLeavesTheJobIdleAndSyncedWithoutWork)
{
  Job_Definition_var def = make_definition();
  def->precondition("echo checking; exit 3");
  def->pre_action("touch '" + dir_ / "pre" + "'");
  EXPECT_EQ(run(def), JOB_STATE_IDLE);
  EXPECT_EQ(events_->names(), (std::vector<std::string>{"sync", "complete"}));
  EXPECT_EQ(script().executed.load(), 0);
  EXPECT_FALSE(exists(dir_ / "pre"));
  // The precondition's output stays out of the job's log.
  auto logs = events_->log_texts();
  EXPECT_EQ(std::find(logs.begin(), logs.end(), "checking"), logs.end());
}

TEST_F(Job_Templates, PreAndPostActionsFollowTheirFlags)
{
  struct Case {
    const char* name;
    int pre_exit, work_ok, post_exit;
    bool ignore_pre, post_always, ignore_post;
    bool work_runs, post_runs;
    int final_state;
  } const cases[] = {
    {"all succeed", 0, 1, 0, false, false, false, true, true, JOB_STATE_COMPLETED},
    {"pre fails", 1, 1, 0, false, false, false, false, false, JOB_STATE_ERROR},
    {"pre fails, ignored", 1, 1, 0, true, false, false, true, true, JOB_STATE_COMPLETED},
    {"pre fails, post always", 1, 1, 0, false, true, false, false, true, JOB_STATE_ERROR},
    {"work fails", 0, 0, 0, false, false, false, true, false, JOB_STATE_ERROR},
    {"work fails, post always", 0, 0, 0, false, true, false, true, true, JOB_STATE_ERROR},
    {"post fails", 0, 1, 4, false, false, false, true, true, JOB_STATE_ERROR},
    {"post fails, ignored", 0, 1, 4, false, false, true, true, true, JOB_STATE_COMPLETED},
  };
  for (const auto& c : cases) {
    events_ = std::make_shared<Event_Log>();
    script().executed = 0;
    bool const work_ok = c.work_ok != 0;
    script().work = [work_ok](Job&, Job_Activity& act, Job_Event_Handler&, const Action_Options*) {
      // The pre-action ran with the job running.
      return work_ok && act.state.load() == JOB_STATE_RUNNING;
    };
    std::string const post_marker = dir_ / (std::string("post-") + std::to_string(&c - cases));
    Job_Definition_var def = make_definition();
    def->pre_action("echo \"pre action\" says hi; exit " + std::to_string(c.pre_exit));
    def->post_action("echo post action; touch '" + post_marker + "'; exit " + std::to_string(c.post_exit));
    def->ignore_pre_action_failure(c.ignore_pre);
    def->run_post_action_always(c.post_always);
    def->ignore_post_action_failure(c.ignore_post);
    EXPECT_EQ(run(def), c.final_state) << c.name;
    EXPECT_EQ(script().executed.load(), c.work_runs ? 1 : 0) << c.name;
    EXPECT_EQ(exists(post_marker), c.post_runs) << c.name;
    auto logs = events_->log_texts();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "pre action says hi"), logs.end()) << c.name;
    EXPECT_EQ(std::find(logs.begin(), logs.end(), "post action") != logs.end(), c.post_runs) << c.name;
  }
}

TEST_F(Job_Templates, AProtectionPasswordPassesTheDefaultCheckAndIsNeverReported)
{
  test_support::Log_Capture log;
  Job_Definition_var def = make_definition();
  def->backup_protection_password("s3cret-Pa55");
  EXPECT_EQ(run(def), JOB_STATE_COMPLETED);
  EXPECT_EQ(script().executed.load(), 1);
  for (const auto& e : events_->events()) {
    for (const auto& member : e) {
      if (member.second.type() == json_spirit::str_type) {
        EXPECT_EQ(member.second.get_str().find("s3cret"), std::string::npos);
      }
    }
  }
  EXPECT_FALSE(log.contains("s3cret"));
}

TEST_F(Job_Templates, ARunWithoutItsSourceEndsAtOnceWithACheckMessage)
{
  test_support::Log_Capture log;
  Job_Definition_var def = make_definition();
  def->source(Job_Source_var());
  EXPECT_EQ(run(def), JOB_STATE_STARTING);
  EXPECT_EQ(events_->names(), (std::vector<std::string>{"complete"}));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "src_ is NULL"));
  EXPECT_EQ(script().executed.load(), 0);
}

TEST_F(Job_Templates, EmptyOptionsReachTheWorkAsNone)
{
  Action_Options empty;
  Action_Options some{{"mode", "now"}};
  EXPECT_EQ(run(make_definition(), nullptr), JOB_STATE_COMPLETED);
  EXPECT_EQ(run(make_definition(), &empty), JOB_STATE_COMPLETED);
  EXPECT_EQ(script().options_given.load(), 0);
  EXPECT_EQ(run(make_definition(), &some), JOB_STATE_COMPLETED);
  EXPECT_EQ(script().options_given.load(), 1);
}

TEST_F(Job_Templates, ControlOperationsSetTheirStates)
{
  Job_var job = create(make_definition());
  auto* controllable = static_cast<Test_Job*>(job.get());
  struct Case {
    std::function<int()> call;
    int state;
  } const cases[] = {
    {[&] { return controllable->stop_i(nullptr); }, JOB_STATE_CANCELING},
    {[&] { return controllable->pause_i(nullptr); }, JOB_STATE_PAUSING},
    {[&] { return controllable->resume_i(nullptr); }, JOB_STATE_RUNNING},
    {[&] { return controllable->switch_i(nullptr); }, JOB_STATE_SWITCHING},
    {[&] { return controllable->abort_i(); }, JOB_STATE_ABORTING},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(job->activity().state.load(), c.state);
  }

  // The plain job refuses stop and resume and changes nothing.
  Default_Job_T<job_test::Test_Executor> plain(make_definition());
  plain.state_i(JOB_STATE_RUNNING);
  EXPECT_EQ(plain.stop_i(nullptr), -1);
  EXPECT_EQ(plain.resume_i(nullptr), -1);
  EXPECT_EQ(plain.activity().state.load(), JOB_STATE_RUNNING);
}

TEST_F(Job_Templates, RemoveCallsTheExecutorOncePerOnDemandScheduleThenOnce)
{
  Job_Definition_var def = make_definition();
  for (auto type : {Job_Schedule::TYPE_ONDEMAND, Job_Schedule::TYPE_DAILY, Job_Schedule::TYPE_ONDEMAND}) {
    auto schedule = std::make_shared<Job_Schedule>();
    schedule->type = type;
    def->schedules().push_back(schedule);
  }
  def->schedules().push_back(nullptr);
  Job_var job = create(def);
  EXPECT_EQ(job->remove_i(true, nullptr), 0);
  EXPECT_EQ(script().ondemand_removes.load(), 2);
  EXPECT_EQ(script().removes.load(), 1);
}

TEST_F(Job_Templates, TheCreatorMakesOnlyBackupAndRestoreJobs)
{
  for (int type : {JOB_DEFINITION_NONE, JOB_DEFINITION_STANDBY, JOB_DEFINITION_STORAGE}) {
    errno = 4321;
    EXPECT_FALSE(creator_.create(make_definition(type))) << type;
    EXPECT_EQ(errno, 4321);
  }
  EXPECT_TRUE(creator_.create(make_definition(JOB_DEFINITION_RESTORE)));
  EXPECT_FALSE(creator_.create(Job_Definition_var()));
}

TEST_F(Job_Templates, TheEngineMayDropTheJobWhileItRuns)
{
  std::atomic<bool> release{false};
  script().work = [&release](Job&, Job_Activity&, Job_Event_Handler&, const Action_Options*) {
    return eventually([&release] { return release.load(); });
  };
  {
    Job_var job = create(make_definition());
    ASSERT_EQ(job->start(nullptr), 0);
  }
  release = true;
  ASSERT_TRUE(eventually([&] {
    auto names = events_->names();
    return !names.empty() && names.back() == "complete";
  }));
  EXPECT_EQ(events_->names(), (std::vector<std::string>{"start", "success", "complete"}));
}

TEST_F(Job_Templates, OtherControlOperationsBuildAnExecutorEach)
{
  Job_var job = create(make_definition());
  EXPECT_EQ(job->update_i(make_definition()), 0);  // the executor's false is not passed on
  EXPECT_EQ(script().updates.load(), 1);
  EXPECT_EQ(job->setup_ondemand_i(), 0);
  script().setup_ondemand_result = false;
  EXPECT_EQ(job->setup_ondemand_i(), -1);
  EXPECT_EQ(job->rollback_i(), 0);
  EXPECT_TRUE(eventually([] { return script().rollbacks.load() == 1; }));
  // Abort with options cancels and flags the job thread; once the run has
  // ended, it leaves its outcome.
  EXPECT_EQ(job->abort_i(nullptr), 0);
  EXPECT_EQ(job->activity().state.load(), JOB_STATE_CANCELING);
  ASSERT_EQ(job->start(nullptr), 0);
  ASSERT_TRUE(job->wait_complete(10000));
  EXPECT_TRUE(job->wait_job_thread_gone(10000));
  EXPECT_EQ(job->abort_i(nullptr), 0);
  EXPECT_EQ(job->activity().state.load(), JOB_STATE_COMPLETED);
  // The rollback thread lets go of the job.
  EXPECT_TRUE(eventually([&job] { return job->references() == 1; }));
}

TEST_F(Job_Templates, ScriptsSeeThePathButNotTheAgentsOtherVariables)
{
  test_support::Scoped_Env cache("KRB5CCNAME", "FILE:/tmp/agent-only");
  Job_Definition_var def = make_definition();
  def->pre_action("echo \"cache=$KRB5CCNAME\"; command -v sh >/dev/null && echo found sh");
  EXPECT_EQ(run(def), JOB_STATE_COMPLETED);
  auto logs = events_->log_texts();
  EXPECT_NE(std::find(logs.begin(), logs.end(), "cache="), logs.end());
  EXPECT_NE(std::find(logs.begin(), logs.end(), "found sh"), logs.end());
}
