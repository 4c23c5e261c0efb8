/*
 * Checks how JSON arrays of windows, each with start_time, end_time and max_bytes_per_second,
 * become Rate_Limits entries of seconds-of-day triples. One reader takes numbers and the other
 * takes time-of-day text. A window whose end is below its start crosses midnight and is split into
 * [start, 86399] and [0, end]. Each malformed element logs one LM_ERROR line. The numeric reader
 * clears its output first and keeps what it read before a failure, while the text reader appends
 * and clears everything on failure. Rate_Limits reads and writes its dest and src schedules under
 * fixed keys, and select chooses between them with a fallback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/rate_limits.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using Entries = Rate_Limits::Entries_Type;

namespace {

// Takes Values, so the same helper builds windows from numbers or from time text.
Value window(Value start, Value end, Value max_bps)
{
  return Value(Object{{"start_time", start}, {"end_time", end}, {"max_bytes_per_second", max_bps}});
}

// Every failure line logged by the readers starts with this prefix.
const char* const kFailure = "Failed to parse rate control entries: ";

}  // namespace

TEST(RateLimits, NumericWindowsSplitAtMidnight)
{
  struct Case {
    const char* what;
    Array windows;
    Entries expected;
  } cases[] = {
    {"overnight", {window(79200, 7200, 1048576)},
     {{79200, 86399, 1048576}, {0, 7200, 1048576}}},
    {"end equals start", {window(3600, 3600, 10)}, {{3600, 3600, 10}}},
    {"whole day", {window(0, 86399, 5)}, {{0, 86399, 5}}},
    {"order kept", {window(100, 200, 1), window(300, 50, 2)},
     {{100, 200, 1}, {300, 86399, 2}, {0, 50, 2}}},
    {"empty", {}, {}},
  };
  // For example, the overnight window 79200 to 7200 has an end below its start, so it becomes
  // {79200, 86399} and {0, 7200}. When the end equals the start, the window is not split.
  for (const auto& c : cases) {
    // The seed entry is gone after each call because the numeric reader clears its output first.
    // That is why the "empty" case ends with no entries.
    Entries got{{1, 2, 3}};  // cleared first
    EXPECT_TRUE(array_to_rate_entries(c.windows, got)) << c.what;
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(RateLimits, LexicalWindowsAppendAndSplit)
{
  // The text reader appends, so the seed entry stays first in the result.
  Entries got{{1, 2, 3}};  // appended to
  Array const windows{window("22:00", "02:00", 7), window("08:00", "17:30:15", 9)};
  EXPECT_TRUE(lexical_time_array_to_rate_entries(windows, got));
  // "17:30:15" converts to 17*3600 + 30*60 + 15 = 63015 and "08:00" to 28800. "22:00" to "02:00"
  // crosses midnight, so it is split.
  EXPECT_EQ(got, (Entries{{1, 2, 3}, {79200, 86399, 7}, {0, 7200, 7}, {28800, 63015, 9}}));

  // A text the converter rejects counts as midnight: a rejected end below a
  // valid start splits the window.
  Entries rejected;
  // "bogus" converts to 0, which is below the start 79200, so the window is split into {79200,
  // 86399} and {0, 0}.
  EXPECT_TRUE(lexical_time_array_to_rate_entries({window("22:00", "bogus", 4)}, rejected));
  EXPECT_EQ(rejected, (Entries{{79200, 86399, 4}, {0, 0, 4}}));
}

TEST(RateLimits, MalformedElementKeepsOrDropsWhatWasRead)
{
  // This element has no end_time, so both readers fail on it.
  Value incomplete(Object{{"start_time", Value(1)}, {"max_bytes_per_second", Value(2)}});
  test_support::Log_Capture log;

  Entries numeric;
  // The numeric reader stops at the bad element but keeps the window it had already converted.
  EXPECT_FALSE(array_to_rate_entries({window(10, 20, 30), incomplete}, numeric));
  EXPECT_EQ(numeric, (Entries{{10, 20, 30}}));

  Entries lexical{{1, 2, 3}};
  Value incomplete_text(Object{{"start_time", Value("01:00")}, {"max_bytes_per_second", Value(2)}});
  // The text reader empties the whole output on failure, including the seed entry that was there
  // before the call.
  EXPECT_FALSE(lexical_time_array_to_rate_entries({window("00:10", "00:20", 30), incomplete_text}, lexical));
  EXPECT_TRUE(lexical.empty());

  // Not an object, and a number where a text belongs.
  Entries other;
  // Three more failures follow: an element that is not an object, a number where the text reader
  // expects text, and a negative start.
  EXPECT_FALSE(array_to_rate_entries({Value("x")}, other));
  EXPECT_FALSE(lexical_time_array_to_rate_entries({window(1, 2, 3)}, other));
  EXPECT_FALSE(array_to_rate_entries({window(-1, 2, 3)}, other));

  auto lines = log.lines();
  // The five failing calls above each log exactly one line. Each line has the shared prefix and
  // ends with ".\n".
  ASSERT_EQ(lines.size(), 5u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.priority, LM_ERROR);
    EXPECT_EQ(l.text.rfind(kFailure, 0), 0u) << l.text;
    EXPECT_EQ(l.text.substr(l.text.size() - 2), ".\n") << l.text;
  }
}

// The keys as the job side sends them: a misspelt key would leave a
// transfer unlimited without a word.
TEST(RateLimits, RequestsCarryTheSchedulesUnderTheirWireKeys)
{
  // The lambda takes std::int64_t, so the values are stored as signed 64-bit JSON numbers.
  auto window = [](std::int64_t start, std::int64_t end, std::int64_t bps) {
    return Value(Object{{"start_time", start}, {"end_time", end}, {"max_bytes_per_second", bps}});
  };
  Object const request{{"dest_rate_limits", Array{window(0, 3600, 1000)}},
                       {"src_rate_limits", Array{window(7200, 10800, 2000)}}};
  Rate_Limits limits;
  // false selects the numeric reader.
  limits.from_array_in_object(request, false);
  EXPECT_EQ(limits.dest_rate_limits, (Rate_Limits::Entries_Type{{0, 3600, 1000}}));
  EXPECT_EQ(limits.src_rate_limits, (Rate_Limits::Entries_Type{{7200, 10800, 2000}}));
  Object written;
  // Both schedules are nonempty, so both keys are written even though skip-empty is true.
  limits.to_array_in_object(written, true);
  EXPECT_EQ(written.count("dest_rate_limits"), 1u);
  EXPECT_EQ(written.count("src_rate_limits"), 1u);
}

TEST(RateLimits, WritesBothKeysUnlessSkippingEmpty)
{
  Rate_Limits limits;
  limits.dest_rate_limits = {{79200, 86399, 1048576}, {0, 7200, 1048576}};

  // When not skipping empty schedules, the empty src schedule replaces the text already stored
  // under src_key with an empty array.
  Object obj{{Rate_Limits::src_key, Value("replaced")}};
  limits.to_array_in_object(obj, false);
  ASSERT_EQ(obj.size(), 2u);
  const Array& dest = obj.at(Rate_Limits::dest_key).get_array();
  ASSERT_EQ(dest.size(), 2u);
  const Object& first = dest[0].get_obj();
  // Each entry is written as an object with exactly the three window fields. The rate is stored as
  // a signed int64, not as a uint64.
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(first.at("start_time").get_int64(), 79200);
  EXPECT_EQ(first.at("end_time").get_int64(), 86399);
  EXPECT_EQ(first.at("max_bytes_per_second").get_int64(), 1048576);
  EXPECT_FALSE(first.at("max_bytes_per_second").is_uint64());
  EXPECT_TRUE(obj.at(Rate_Limits::src_key).get_array().empty());

  Object skipped;
  // With skip-empty set, the empty src schedule is left out, and only the dest key is written.
  limits.to_array_in_object(skipped, true);
  EXPECT_EQ(skipped.count(Rate_Limits::dest_key), 1u);
  EXPECT_EQ(skipped.count(Rate_Limits::src_key), 0u);

  // What one end writes, the other reads back (already split windows stay).
  Rate_Limits read;
  // Each of the two stored windows already runs from its start to an end at or above it, so
  // reading them back does not split them again.
  read.from_array_in_object(obj, false);
  EXPECT_EQ(read.dest_rate_limits, limits.dest_rate_limits);
  EXPECT_TRUE(read.src_rate_limits.empty());
  EXPECT_NE(std::string(Rate_Limits::dest_key), Rate_Limits::src_key);
}

TEST(RateLimits, AbsentKeyKeepsTheScheduleAndSelectFallsBack)
{
  Rate_Limits limits;
  limits.dest_rate_limits = {{5, 6, 7}};
  Object request{{Rate_Limits::src_key, Value(Array{window(1, 2, 3)})}};
  limits.from_array_in_object(request, false);
  // The request carries no dest key, so the existing dest schedule is kept and only src is
  // replaced.
  EXPECT_EQ(limits.dest_rate_limits, (Entries{{5, 6, 7}}));
  EXPECT_EQ(limits.src_rate_limits, (Entries{{1, 2, 3}}));

  Rate_Limits fresh;
  fresh.from_array_in_object(request, false);
  // A fresh object that gets no dest key keeps an empty dest schedule.
  EXPECT_TRUE(fresh.dest_rate_limits.empty());

  struct Case {
    const Rate_Limits& limits;
    bool prefer_dest;
    const Entries& expected;
  } cases[] = {
    {fresh, true, fresh.src_rate_limits},     // destination empty: source
    {fresh, false, fresh.src_rate_limits},
    {limits, true, limits.dest_rate_limits},
    {limits, false, limits.src_rate_limits},
  };
  for (const auto& c : cases)
    EXPECT_EQ(&c.limits.select(c.prefer_dest), &c.expected);

  Rate_Limits none;
  // With both schedules empty, the result is empty whichever schedule is preferred.
  EXPECT_TRUE(none.select(true).empty());
  none.src_rate_limits.clear();
  none.dest_rate_limits = {{0, 1, 2}};
  // Here src is empty, so the call falls back to dest even though src is preferred.
  EXPECT_EQ(&none.select(false), &none.dest_rate_limits);

  // The lexical flag picks the time-of-day reader.
  Rate_Limits lexical;
  // true selects the time-of-day reader, so "01:00" becomes 3600 and "02:00" becomes 7200.
  lexical.from_array_in_object(Object{{Rate_Limits::dest_key, Value(Array{window("01:00", "02:00", 8)})}}, true);
  EXPECT_EQ(lexical.dest_rate_limits, (Entries{{3600, 7200, 8}}));
}
