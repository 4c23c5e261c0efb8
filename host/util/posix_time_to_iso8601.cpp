/*
 * Formats a time through POSIX_Time_Format<32, false>, defaulting to the UTC ISO 8601 pattern
 * ending in Z.
 */
#include "host/util/posix_time_to_iso8601.h"

const char* const POSIX_Time_To_ISO8601::DEFAULT_FORMAT = "%Y-%m-%dT%H:%M:%SZ";

POSIX_Time_To_ISO8601::POSIX_Time_To_ISO8601(std::time_t t, const char* format) noexcept
  : POSIX_Time_Format<32, false>(t, format)
{
}
