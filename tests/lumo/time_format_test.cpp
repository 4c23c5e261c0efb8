#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "lumo/time_format.h"

namespace {

// Runs the test body in a fixed time zone and puts the old one back.
class Fixed_Zone {
public:
  // Saves the current TZ, if any, and then applies the new zone with tzset.
  explicit Fixed_Zone(const char* tz)
  {
    // The text from getenv is copied into old_ before setenv runs, which may replace it.
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~Fixed_Zone()
  {
    // Puts back the saved zone, or removes TZ if it was unset before.
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

private:
  bool had_;
  std::string old_;
};

// 2024-01-31 23:59:59 UTC
std::time_t const kTime = 1706745599;

}  // namespace

TEST(PosixTimeFormat, LocalTimeInTheFormatsInUse)
{
  Fixed_Zone zone("UTC-2");  // two hours east of UTC
  // The name "20240201_015959" has 15 characters, so it fits in 16 with its terminator; the bool
  // true renders local time.
  POSIX_Time_Format<16, true> name(kTime, "%Y%m%d_%H%M%S");
  EXPECT_STREQ(name.c_str(), "20240201_015959");
  POSIX_Time_Format<32, true> shown(kTime, "%Y-%m-%d %H:%M:%S");
  EXPECT_STREQ(shown.c_str(), "2024-02-01 01:59:59");
  // With false the same instant renders in UTC, whatever TZ says.
  POSIX_Time_Format<32, false> utc(kTime, "%Y-%m-%d %H:%M:%S");
  EXPECT_STREQ(utc.c_str(), "2024-01-31 23:59:59");
}

TEST(PosixTimeFormat, EmptyTextOnNullFormatOrOverlongResult)
{
  POSIX_Time_Format<16, true> none(kTime, nullptr);
  EXPECT_STREQ(none.c_str(), "");
  // This format yields 19 characters, which does not fit in 16, so the text is left empty.
  POSIX_Time_Format<16, true> too_long(kTime, "%Y-%m-%d %H:%M:%S");
  EXPECT_STREQ(too_long.c_str(), "");
}
