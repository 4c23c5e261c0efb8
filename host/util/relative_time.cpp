/*
 * Parses "H:MM", "HH:MM" or either of these with ":SS" into seconds of the day. Minutes and
 * seconds need exactly two digits, and nothing may follow them.
 */
#include "host/util/relative_time.h"

namespace {

bool is_digit(char c)
{
  return c >= '0' && c <= '9';
}

// Reads exactly two digits at p[i] into `value`.
bool two_digits(const char* p, std::size_t len, std::size_t i, std::uint32_t& value)
{
  if (i + 2 > len || !is_digit(p[i]) || !is_digit(p[i + 1]))
    return false;
  value = static_cast<std::uint32_t>((p[i] - '0') * 10 + (p[i + 1] - '0'));
  return true;
}

}  // namespace

bool relative_time_to_seconds(const char* text, std::size_t len, std::uint32_t& seconds)
{
  if (text == nullptr)
    return false;
  std::size_t i = 0;
  std::uint32_t hours = 0;
  while (i < len && i < 2 && is_digit(text[i]))
    hours = hours * 10 + static_cast<std::uint32_t>(text[i++] - '0');
  if (i == 0 || i >= len || text[i] != ':')
    return false;
  std::uint32_t minutes = 0;
  if (!two_digits(text, len, i + 1, minutes))
    return false;
  i += 3;
  std::uint32_t secs = 0;
  if (i < len) {
    // Seconds must be a ':' then two digits that end the text: "7:05:30" gives 7*3600 + 5*60 + 30
    // = 25530.
    if (text[i] != ':' || !two_digits(text, len, i + 1, secs) || i + 3 != len)
      return false;
  }
  // Ranges are checked only after parsing, so "24:00" parses but is refused.
  if (hours > 23 || minutes > 59 || secs > 59)
    return false;
  seconds = hours * 3600 + minutes * 60 + secs;
  return true;
}
