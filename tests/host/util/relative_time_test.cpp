/*
 * Checks that relative_time_to_seconds reads H:MM or HH:MM with an optional :SS as seconds since
 * midnight, for example "8:30" = 8 * 3600 + 30 * 60 = 30600. Anything else is refused and the
 * output is left untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/util/relative_time.h"

TEST(RelativeTimeToSeconds, ReadsTimesOfDay)
{
  struct Case {
    const char* text;
    std::uint32_t seconds;
  } const cases[] = {
    {"00:00", 0},         {"0:00", 0},          {"8:30", 30600},    {"08:30", 30600},
    {"22:00", 79200},     {"02:00:00", 7200},   {"23:59:59", 86399}, {"12:00:01", 43201},
  };
  for (const auto& c : cases) {
    // The preset makes a failure that writes the output show up.
    std::uint32_t out = 12345;
    EXPECT_TRUE(relative_time_to_seconds(c.text, std::strlen(c.text), out)) << c.text;
    EXPECT_EQ(out, c.seconds) << c.text;
  }
}

TEST(RelativeTimeToSeconds, RejectsAnythingElseAndKeepsTheOutput)
{
  // Minutes and seconds need two digits each, hours stop at 23, and signs, spaces and extra fields
  // are refused.
  for (const char* text : {"", "8", "08:", "08:3", "8:5", "24:00", "23:60", "23:59:60",
                           " 08:00", "08:00 ", "+8:00", "-1:00", "123:00", "08:00:", "08:00:0",
                           "08:00:00:00", "08h00", "ab:cd"}) {
    std::uint32_t out = 12345;
    EXPECT_FALSE(relative_time_to_seconds(text, std::strlen(text), out)) << '"' << text << '"';
    EXPECT_EQ(out, 12345u) << text;
  }
  std::uint32_t out = 7;
  // A null text fails even with a nonzero length.
  EXPECT_FALSE(relative_time_to_seconds(nullptr, 5, out));
  // Only the given length counts: "08:00" followed by more text is read as "08:00".
  EXPECT_TRUE(relative_time_to_seconds("08:00junk", 5, out));
  EXPECT_EQ(out, 28800u);
}
