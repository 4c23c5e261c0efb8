/*
 * Tests Rate_Controller, whose init takes windows of (first second of the day, last second, bytes
 * per second). limit_rate(n) sleeps through its Clock so that transfers inside the first matching
 * window keep to that window's rate. Outside every window, at a rate of 0, or with no windows,
 * nothing sleeps. A pause earns at most one second of allowance, and a window outside the day is
 * refused with EINVAL while the earlier windows are kept. Test_Clock moves its own time by each
 * sleep, so no real time passes.
 */
#include "host/util/rate_controller.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// A clock the test moves by hand; sleeping moves it too.
class Test_Clock : public Rate_Controller::Clock {
public:
  // Noon by default, inside a whole-day window.
  std::uint32_t second_of_day() const override { return second; }
  double now() const override { return t; }
  void sleep(double seconds) const override
  {
    slept += seconds;
    // Time moves by the sleep, so the controller sees its wait take effect.
    t += seconds;
  }

  std::uint32_t second = 12 * 3600;
  // mutable because the Clock interface makes sleep const.
  mutable double t = 1000.0;
  mutable double slept = 0.0;
};

TEST(Rate_Controller, HoldsTheTransferToTheWindowRate)
{
  Test_Clock clock;
  Rate_Controller rc(&clock);
  ASSERT_EQ(rc.init({Rate_Control_Entry(0, 86399, 1000)}), 0);
  for (int i = 0; i < 10; ++i)
    rc.limit_rate(500);
  // 5000 bytes at 1000 B/s take 5 s.
  EXPECT_NEAR(clock.slept, 5.0, 1e-9);
}

TEST(Rate_Controller, OutsideEveryWindowOrAtZeroNothingWaits)
{
  Test_Clock clock;
  Rate_Controller rc(&clock);
  // The second window's rate of 0 means no limit during 7200 to 9000.
  ASSERT_EQ(rc.init({Rate_Control_Entry(0, 3600, 10), Rate_Control_Entry(7200, 9000, 0)}), 0);
  clock.second = 5000;  // between the windows
  rc.limit_rate(1 << 20);
  clock.second = 8000;  // 0 bytes per second: no limit
  rc.limit_rate(1 << 20);
  EXPECT_EQ(clock.slept, 0.0);

  Rate_Controller none(&clock);
  none.limit_rate(1 << 20);
  EXPECT_EQ(clock.slept, 0.0);
}

TEST(Rate_Controller, APauseBanksAtMostOneSecond)
{
  Test_Clock clock;
  Rate_Controller rc(&clock);
  // At 100 B/s the first 100 bytes take 1 s.
  ASSERT_EQ(rc.init({Rate_Control_Entry(0, 86399, 100)}), 0);
  rc.limit_rate(100);
  EXPECT_NEAR(clock.slept, 1.0, 1e-9);
  clock.t += 60;  // idle for a minute
  clock.slept = 0;
  // Of the 300 bytes, 100 are covered by the one banked second and the remaining 200 at 100 B/s
  // take 2 s.
  rc.limit_rate(300);
  // One second of allowance, then two seconds of waiting.
  EXPECT_NEAR(clock.slept, 2.0, 1e-9);
}

TEST(Rate_Controller, TheFirstMatchingWindowApplies)
{
  Test_Clock clock;
  Rate_Controller rc(&clock);
  // The first window wins, so 200 bytes take 2 s, not 200 s.
  ASSERT_EQ(rc.init({Rate_Control_Entry(0, 86399, 100), Rate_Control_Entry(0, 86399, 1)}), 0);
  rc.limit_rate(200);
  EXPECT_NEAR(clock.slept, 2.0, 1e-9);
}

TEST(Rate_Controller, RejectsWindowsOutsideTheDay)
{
  Rate_Controller rc;
  ASSERT_EQ(rc.init({Rate_Control_Entry(10, 20, 5)}), 0);
  for (const Rate_Control_Entry& bad :
       {Rate_Control_Entry(0, 86400, 5), Rate_Control_Entry(86400, 86400, 5), Rate_Control_Entry(20, 10, 5)}) {
    errno = 0;
    EXPECT_EQ(rc.init({bad}), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  // The failed calls left the first window in place.
  ASSERT_EQ(rc.entries().size(), 1u);
  EXPECT_EQ(rc.entries()[0], Rate_Control_Entry(10, 20, 5));
}

}  // namespace
