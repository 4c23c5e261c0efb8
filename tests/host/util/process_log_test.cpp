/*
 * Checks that priority_mask_from builds an ACE priority mask holding a priority and every higher
 * one. open_process_log sets the program name and a process mask so that lower messages are
 * dropped. log_priority_from_name reads priority names in any letter case. Because
 * open_process_log changes the shared ACE_Log_Msg instance, the test saves its mask and flags and
 * restores them at the end.
 */
#include <gtest/gtest.h>

#include <ace/Log_Msg.h>

#include <cstring>

#include "host/util/process_log.h"
#include "tests/support/log_capture.h"

TEST(ProcessLog, PassesTheLowestPriorityAndEverythingAbove)
{
  unsigned long const mask = priority_mask_from(LM_INFO);
  EXPECT_EQ(mask & LM_DEBUG, 0u);
  EXPECT_EQ(mask & LM_TRACE, 0u);
  for (ACE_Log_Priority p : {LM_INFO, LM_WARNING, LM_ERROR, LM_EMERGENCY})
    EXPECT_NE(mask & p, 0u) << p;
  EXPECT_NE(priority_mask_from(LM_DEBUG) & LM_DEBUG, 0u);

  ACE_Log_Msg* logger = ACE_Log_Msg::instance();
  unsigned long const saved_mask = logger->priority_mask(ACE_Log_Msg::PROCESS);
  unsigned long const saved_flags = logger->flags();
  ASSERT_EQ(open_process_log("process_log_test", LM_INFO), 0);
  EXPECT_STREQ(ACE_Log_Msg::program_name(), "process_log_test");
  {
    test_support::Log_Capture log;
    // LM_DEBUG is below LM_INFO, so this message never reaches the capture.
    ACE_DEBUG((LM_DEBUG, "dropped %N:%l\n"));
    ACE_DEBUG((LM_INFO, "kept %N:%l\n"));
    ACE_ERROR((LM_ERROR, "kept too\n"));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].priority, LM_INFO);
    EXPECT_NE(lines[0].text.find("kept "), std::string::npos);
    // %N and %l are ACE directives for the source file name and line.
    EXPECT_NE(lines[0].text.find("process_log_test.cpp:"), std::string::npos);
  }
  logger->priority_mask(saved_mask, ACE_Log_Msg::PROCESS);
  // set_flags only adds bits, so every flag is cleared before the saved ones are put back.
  logger->clr_flags(logger->flags());
  logger->set_flags(saved_flags);
}

TEST(ProcessLog, ReadsPriorityNames)
{
  struct Case {
    const char* name;
    ACE_Log_Priority priority;
  } const cases[] = {{"debug", LM_DEBUG}, {"INFO", LM_INFO}, {"Warning", LM_WARNING},
                     {"error", LM_ERROR}, {"emergency", LM_EMERGENCY}};
  for (const auto& c : cases) {
    // LM_SHUTDOWN is not among the cases, so a success has to overwrite it.
    ACE_Log_Priority p = LM_SHUTDOWN;
    EXPECT_TRUE(log_priority_from_name(c.name, p)) << c.name;
    EXPECT_EQ(p, c.priority) << c.name;
  }
  ACE_Log_Priority p = LM_SHUTDOWN;
  EXPECT_FALSE(log_priority_from_name("loud", p));
  EXPECT_FALSE(log_priority_from_name(nullptr, p));
  // Failed lookups leave the output as it was.
  EXPECT_EQ(p, LM_SHUTDOWN);
}
