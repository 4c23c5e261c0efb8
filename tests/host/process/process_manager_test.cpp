#include "host/process/process_manager.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

void custom_handler(int) {}

// Whatever the process had at start (the default here) comes back after
// another component ignored SIGCHLD or installed its own handler.
TEST(Process_Manager, RepairPutsBackTheStartupSigchldHandling)
{
  struct sigaction at_start;
  ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &at_start), 0);

  for (void (*changed)(int) : {SIG_IGN, &custom_handler}) {
    struct sigaction other = {};
    other.sa_handler = changed;
    other.sa_flags = SA_NOCLDWAIT;
    ASSERT_EQ(::sigaction(SIGCHLD, &other, nullptr), 0);

    ASSERT_TRUE(Process_Manager::instance()->repair_sigchld_handler());
    struct sigaction now;
    ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, at_start.sa_handler);
    EXPECT_EQ(now.sa_flags & SA_NOCLDWAIT, at_start.sa_flags & SA_NOCLDWAIT);
  }
}

}  // namespace
