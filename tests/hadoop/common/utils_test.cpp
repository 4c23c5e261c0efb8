/*
 * Checks is_job_canceled against a job activity record that two handles share under a temporary
 * root. One handle creates and initializes the record, and a second handle opens the same name.
 * Each job state is written through the first handle and read back through the second. A null
 * record must log an emergency and must not count as cancellation.
 */
#include <gtest/gtest.h>

#include "hadoop/common/utils.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

TEST(IsJobCanceled, CancelingCanceledAndAbortingStopTheWork)
{
  test_support::Temp_Dir root;
  test_support::Scoped_Env env_root("VANTREL3_ROOT", root.path());
  Job_Activity_Handle agent;
  ASSERT_EQ(agent.open("def-cancel", true, true, 0750), 0);
  agent->init();
  // The servant maps the record the agent writes.
  Job_Activity_Handle servant;
  ASSERT_EQ(servant.open("def-cancel", false, true, 0750), 0);

  struct Case {
    Job_State state;
    bool canceled;
  };
  const Case cases[] = {
    {JOB_STATE_RUNNING, false},   {JOB_STATE_PAUSED, false},   {JOB_STATE_ERROR, false},
    {JOB_STATE_COMPLETED, false}, {JOB_STATE_CANCELING, true}, {JOB_STATE_CANCELED, true},
    {JOB_STATE_ABORTING, true},
  };
  for (const Case& c : cases) {
    agent->state = c.state;
    // The second handle is the one read here, so each expectation holds only if the first handle's
    // write is visible through the second mapping.
    EXPECT_EQ(is_job_canceled(servant.get()), c.canceled) << c.state;
  }
}

TEST(IsJobCanceled, NoRecordIsACheckFailureNotACancellation)
{
  test_support::Log_Capture log;
  EXPECT_FALSE(is_job_canceled(nullptr));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", act is NULL:\n")) << log.text();
}
