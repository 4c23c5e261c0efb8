#ifndef HOST_UTIL_POSIX_TIME_TO_ISO8601_H
#define HOST_UTIL_POSIX_TIME_TO_ISO8601_H

#include <ctime>

#include "lumo/time_format.h"

// A time as text in UTC, by default in the ISO 8601 form
// "2024-01-31T23:59:59Z"; callers may pass another strftime pattern.
class POSIX_Time_To_ISO8601 : public POSIX_Time_Format<32, false> {
public:
  static const char* const DEFAULT_FORMAT;

  explicit POSIX_Time_To_ISO8601(std::time_t t, const char* format = DEFAULT_FORMAT) noexcept;

  using POSIX_Time_Format<32, false>::c_str;
};

#endif
