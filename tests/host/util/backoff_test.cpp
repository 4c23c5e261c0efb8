/*
 * Checks the exponential back-off iterator and the scaled back-off sleep. The iterator hands out
 * delays that start at the slot and double up to the cap, optionally jittered. It reaches the end
 * value after the retry limit or once the total budget is spent, and cumulation() is the sum
 * already handed out before the current delay. backoff_scale reads BACKOFF_SCALE_ENV, and sleep()
 * waits the current delay multiplied by that scale, while logged delays and budgets stay unscaled.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include <ace/Log_Msg.h>

#include "host/util/backoff_sleep.h"
#include "host/util/exponential_backoff_iterator.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

using test_support::Scoped_Env;

namespace {

// The largest uint32, passed as the retry limit so these iterators end only by budget or by the
// caller.
constexpr std::uint32_t UNLIMITED = 4294967295u;

// The first `n` delays and the cumulation after each advance.
void take(Exponential_Backoff_Iterator& it, int n, std::vector<std::uint32_t>& delays,
          std::vector<std::uint32_t>& sums)
{
  // Stops early at the end value. Each sum is the cumulation before advancing plus the current
  // delay, i.e. the total after that delay.
  Exponential_Backoff_Iterator const end;
  for (int i = 0; i < n && it != end; ++i, ++it) {
    delays.push_back(*it);
    sums.push_back(it.cumulation() + *it);
  }
}

}  // namespace

// Cap 60: after 32 the double, 64, is cut to 60, so the sums go 63, 123, 183, 243.
TEST(ExponentialBackoff, DoublesFromTheSlotUpToTheCapAndSumsWhatItHandedOut)
{
  Exponential_Backoff_Iterator it(1, UNLIMITED, 60, false);
  EXPECT_EQ(it.cumulation(), 0u);
  std::vector<std::uint32_t> delays, sums;
  take(it, 9, delays, sums);
  EXPECT_EQ(delays, (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
  EXPECT_EQ(sums, (std::vector<std::uint32_t>{1, 3, 7, 15, 31, 63, 123, 183, 243}));
  EXPECT_EQ(it.cumulation(), 243u);
  EXPECT_EQ(it.retries(), 9u);

  Exponential_Backoff_Iterator slot3(3, UNLIMITED, 120, false);
  delays.clear();
  sums.clear();
  take(slot3, 7, delays, sums);
  EXPECT_EQ(delays, (std::vector<std::uint32_t>{3, 6, 12, 24, 48, 96, 120}));
}

// A default-constructed iterator is the end value and yields 0. With a limit of 3 retries the
// delays are 1 + 2 + 4 = 7.
TEST(ExponentialBackoff, ReachesTheEndAfterMaxRetriesOrTheMaxTotal)
{
  Exponential_Backoff_Iterator const end;
  EXPECT_FALSE(end != Exponential_Backoff_Iterator());
  EXPECT_EQ(*end, 0u);

  Exponential_Backoff_Iterator limited(1, 3, 60, false);
  int steps = 0;
  for (; limited != end; ++limited)
    ++steps;
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(limited.cumulation(), 7u);
  ++limited;  // advancing the end value keeps it there
  EXPECT_FALSE(limited != end);

  // A total of 10 s: 1 + 2 + 4, then the 8 is cut to the 3 that is left.
  Exponential_Backoff_Iterator budget(1, UNLIMITED, 60, false, 10);
  std::vector<std::uint32_t> delays, sums;
  take(budget, 100, delays, sums);
  EXPECT_EQ(delays, (std::vector<std::uint32_t>{1, 2, 4, 3}));
  EXPECT_EQ(budget.cumulation(), 10u);
  EXPECT_FALSE(budget != end);

  // A retry limit of 0 is the end value from the start.
  EXPECT_FALSE(Exponential_Backoff_Iterator(1, 0, 60, false) != end);
}

// The first delay is exactly the slot. Each later one lies between half its unjittered value (at
// least 1) and that value, and cumulation() tracks the jittered delays actually handed out.
TEST(ExponentialBackoff, JitterStaysBetweenHalfTheDelayAndTheDelay)
{
  for (int run = 0; run < 50; ++run) {
    Exponential_Backoff_Iterator it(1, UNLIMITED, 60, true);
    EXPECT_EQ(*it, 1u) << "the first delay is the slot";
    std::uint64_t sum = 0;
    std::uint32_t unjittered = 1;
    for (int i = 0; i < 10; ++i, ++it) {
      EXPECT_GE(*it, std::max<std::uint32_t>(1, unjittered / 2));
      EXPECT_LE(*it, unjittered);
      EXPECT_EQ(it.cumulation(), sum);
      sum += *it;
      unjittered = std::min<std::uint32_t>(unjittered * 2, 60);
    }
  }
}

// Only a finite, non-negative number with no trailing text is taken, 0 included; unset, empty,
// negative, junk, nan and inf all give 1.
TEST(BackoffSleep, ScaleComesFromTheEnvironmentWithOneAsDefault)
{
  struct Case {
    const char* value;
    double scale;
  } const cases[] = {
    {nullptr, 1.0}, {"", 1.0},    {"0.001", 0.001}, {"0", 0.0}, {"2.5", 2.5},
    {"-1", 1.0},    {"abc", 1.0}, {"0.5x", 1.0},    {"nan", 1.0}, {"inf", 1.0},
  };
  for (const auto& c : cases) {
    Scoped_Env scale(BACKOFF_SCALE_ENV, c.value);
    EXPECT_DOUBLE_EQ(backoff_scale(), c.scale) << (c.value != nullptr ? c.value : "(unset)");
  }
}

// A retry loop as the product writes it: the budget and the logged delays are
// unscaled seconds; only the real sleep shrinks.
TEST(BackoffSleep, RetryLoopSleepsTheScaledDelays)
{
  // With scale 0.001 the loop stops once the unscaled cumulation reaches 60: after 1, 2, 4, 8, 16,
  // 32 it is 63. The real sleep is therefore at least 63 ms, while the log shows the unscaled 32.
  Scoped_Env scale(BACKOFF_SCALE_ENV, "0.001");
  test_support::Log_Capture log;
  std::uint32_t const budget = 60;
  Exponential_Backoff_Iterator it(1, UNLIMITED, 60, false), end;
  int retry = 1;
  auto const start = std::chrono::steady_clock::now();
  while (it != end && it.cumulation() < budget) {
    ACE_DEBUG((LM_INFO, "Retry(%d) %N:%l at %u second(s) later.\n", retry, *it));
    it.sleep();
    ++retry;
    ++it;
  }
  auto const slept = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(retry - 1, 6);  // 1 + 2 + 4 + 8 + 16 + 32 = 63 >= 60
  EXPECT_EQ(it.cumulation(), 63u);
  EXPECT_GE(slept, std::chrono::milliseconds(63));
  EXPECT_TRUE(log.contains(LM_INFO, "Retry(1) "));
  EXPECT_TRUE(log.contains(LM_INFO, "backoff_test.cpp:"));
  EXPECT_TRUE(log.contains(LM_INFO, " at 32 second(s) later.\n"));
  EXPECT_EQ(log.count("Retry("), 6u);
}

// Under ctest every test gets the mapped root and the shortened back-off
// together; one without the other means the harness lost part of the
// environment it hands to tests.
TEST(BackoffSleep, TestHarnessScalesTheBackoffWhereverItMapsTheRoot)
{
  // Outside ctest the root variable is unset, and the harness check does not apply.
  if (std::getenv("VANTREL3_ROOT") == nullptr)
    GTEST_SKIP() << "not run by ctest";
  ASSERT_NE(std::getenv(BACKOFF_SCALE_ENV), nullptr);
  EXPECT_LT(backoff_scale(), 1.0);
}
