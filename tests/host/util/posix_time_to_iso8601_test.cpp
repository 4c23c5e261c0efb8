/*
 * Checks that POSIX_Time_To_ISO8601 renders a time in UTC, by default as ISO 8601 with a trailing
 * Z, or with a given strftime format; a null format gives an empty string.
 */
#include <gtest/gtest.h>

#include "host/util/posix_time_to_iso8601.h"

TEST(PosixTimeToIso8601, RendersUtc)
{
  // 2024-01-31 23:59:59 UTC, whatever the local zone.
  std::time_t const t = 1706745599;
  EXPECT_STREQ(POSIX_Time_To_ISO8601(t).c_str(), "2024-01-31T23:59:59Z");
  EXPECT_STREQ(POSIX_Time_To_ISO8601(t, "%Y-%m-%d %H:%M:%S").c_str(), "2024-01-31 23:59:59");
  EXPECT_STREQ(POSIX_Time_To_ISO8601(0, "%Y-%m-%d %H:%M:%S").c_str(), "1970-01-01 00:00:00");
  EXPECT_STREQ(POSIX_Time_To_ISO8601(t, nullptr).c_str(), "");
}
