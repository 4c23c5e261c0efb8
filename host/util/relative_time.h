#ifndef HOST_UTIL_RELATIVE_TIME_H
#define HOST_UTIL_RELATIVE_TIME_H

#include <cstddef>
#include <cstdint>

// Seconds since midnight of a time-of-day text "H:MM" or "H:MM:SS" (the hour
// with one or two digits, 0..23; minutes and seconds with two digits, 0..59),
// read from the `len` characters at `text`. "08:30" gives 30600 and
// "23:59:59" gives 86399. False, with `seconds` unchanged, for anything else:
// blanks, signs, a missing part, a value out of range, trailing characters.
bool relative_time_to_seconds(const char* text, std::size_t len, std::uint32_t& seconds);

#endif
