// The activity tool and a process of ours share one record.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/job/job_activity.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

std::string tool()
{
  return std::string(HADOOP_BINARY_DIR) + "/testing/activity/activity_tool";
}

// Runs the tool; its exit status and first output line.
int run_tool(const std::string& args, std::string* out = nullptr)
{
  FILE* p = ::popen((tool() + " " + args + " 2>/dev/null").c_str(), "r");
  if (p == nullptr)
    return -1;
  char line[256] = {};
  if (std::fgets(line, sizeof line, p) != nullptr && out != nullptr) {
    *out = line;
    if (!out->empty() && out->back() == '\n')
      out->pop_back();
  }
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Activity_Tool, CreatesSetsStateAndReadsProgress)
{
  test_support::Temp_Dir root;
  test_support::Scoped_Env env("VANTREL3_ROOT", root.path());
  ASSERT_EQ(run_tool("create job-7"), 0);

  Job_Activity_Handle h;
  ASSERT_EQ(h.open("job-7", false, true, 0750), 0);
  EXPECT_TRUE(h->valid());
  h->progress = 64;
  std::string out;
  EXPECT_EQ(run_tool("progress job-7", &out), 0);
  EXPECT_EQ(out, "64");

  EXPECT_EQ(run_tool("set-state job-7 8"), 0);
  EXPECT_EQ(h->state.load(), JOB_STATE_CANCELING);

  EXPECT_EQ(run_tool("progress missing-job"), 2);
  EXPECT_EQ(run_tool("set-state job-7 eight"), 1);
  EXPECT_EQ(run_tool("create ../outside"), 2);
}

}  // namespace
