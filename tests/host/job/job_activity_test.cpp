#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "host/job/job_activity.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class JobActivity : public ::testing::Test {
protected:
  test_support::Temp_Dir root_;
  test_support::Scoped_Env env_root_{"VANTREL3_ROOT", root_.path()};
  test_support::Scoped_Env env_component_{"COMPONENT", "agent"};
};

}  // namespace

TEST_F(JobActivity, AgentAndServantShareOneRecord)
{
  Job_Activity_Handle agent;
  ASSERT_EQ(agent.open("def-1", true, true, 0750), 0);
  agent->magic = JOB_ACTIVITY_MAGIC;
  agent->state = JOB_STATE_RUNNING;

  struct stat st;
  std::string const file = root_.path() + "/var/opt/kelvora/vantrel3/agent/activity/def-1";
  ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
  EXPECT_EQ(st.st_size, 4096);

  Job_Activity_Handle servant;
  ASSERT_EQ(servant.open("def-1", false, true, 0750), 0);
  EXPECT_EQ(servant->magic.load(), JOB_ACTIVITY_MAGIC);
  agent->state = JOB_STATE_CANCELING;
  EXPECT_EQ(servant->state.load(), JOB_STATE_CANCELING);

  servant.close();
  EXPECT_FALSE(static_cast<bool>(servant));
}

TEST_F(JobActivity, MissingRecordsAndPathNamesAreRefused)
{
  test_support::Log_Capture log;
  Job_Activity_Handle h;
  EXPECT_EQ(h.open("never-made", false, true, 0750), -1);
  EXPECT_EQ(errno, ENOENT);
  for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
    EXPECT_EQ(h.open(name, true, true, 0750), -1) << name;
    EXPECT_EQ(errno, EINVAL) << name;
  }
  EXPECT_FALSE(static_cast<bool>(h));
}
