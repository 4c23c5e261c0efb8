// The job activity record: one 4096-byte file mapped by every process that
// opens the same name.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/job/job_activity.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class Job_Activity_Test : public ::testing::Test {
protected:
  Job_Activity_Test() : env_("VANTREL3_ROOT", root_.path()) {}

  test_support::Temp_Dir root_;
  test_support::Scoped_Env env_;
};

TEST_F(Job_Activity_Test, LivesUnderTheProductRootWithItsFixedSize)
{
  Job_Activity_Handle h;
  ASSERT_EQ(h.open("def-1", true, true, 0750), 0);
  ASSERT_TRUE(static_cast<bool>(h));
  h->init();
  EXPECT_TRUE(h->valid());
  EXPECT_EQ(h->state.load(), JOB_STATE_IDLE);
  std::string path = root_.path() + "/var/opt/kelvora/vantrel3/activity/def-1";
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4096);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  // "JACT" in memory order.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.get()), 4), "JACT");
}

TEST_F(Job_Activity_Test, RefusesBadNamesAndMissingRecords)
{
  Job_Activity_Handle h;
  for (const char* name : {"", ".", "..", "a/b", "../escape"}) {
    errno = 0;
    EXPECT_EQ(h.open(name, true, true, 0750), -1) << name;
    EXPECT_EQ(errno, EINVAL) << name;
  }
  EXPECT_EQ(h.open(nullptr, false, true, 0750), -1);
  // The servant's way: never creates.
  EXPECT_EQ(h.open("nobody-made-this", false, true, 0750), -1);
  EXPECT_FALSE(static_cast<bool>(h));
}

// The agent (parent) and the servant (child) see each other's writes.
TEST_F(Job_Activity_Test, SharedBetweenTwoProcesses)
{
  Job_Activity_Handle agent;
  ASSERT_EQ(agent.open("def-2", true, true, 0750), 0);
  agent->init();
  agent->state = JOB_STATE_RUNNING;

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The servant: opens without creating, reports progress until the
    // agent asks it to stop, then says how far it got.
    Job_Activity_Handle servant;
    if (servant.open("def-2", false, true, 0750) != 0 || !servant->valid())
      _exit(2);
    for (int i = 0; i < 5000 && servant->state.load() != JOB_STATE_CANCELING; ++i) {
      servant->progress = 40;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    servant->size = 123456789012ull;
    _exit(servant->state.load() == JOB_STATE_CANCELING ? 0 : 3);
  }
  for (int i = 0; i < 5000 && agent->progress.load() != 40; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(agent->progress.load(), 40);
  agent->state = JOB_STATE_CANCELING;
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(agent->size.load(), 123456789012ull);
}

TEST_F(Job_Activity_Test, ReadOnlyMappingAndShortFiles)
{
  Job_Activity_Handle h;
  ASSERT_EQ(h.open("def-3", true, true, 0750), 0);
  h->init();
  h->progress = 7;
  Job_Activity_Handle ro;
  ASSERT_EQ(ro.open("def-3", false, false, 0750), 0);
  EXPECT_EQ(ro->progress.load(), 7);

  // A file shorter than the record is refused rather than mapped.
  std::string path = root_.path() + "/var/opt/kelvora/vantrel3/activity/short";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("JACT", f);
  std::fclose(f);
  EXPECT_EQ(ro.open("short", false, true, 0750), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
