#ifndef HOST_UTIL_RATE_CONTROL_ENTRY_H
#define HOST_UTIL_RATE_CONTROL_ENTRY_H

#include <cstddef>
#include <cstdint>

// One daily bandwidth window: from start_time to end_time (seconds of the
// day, end included), at most max_bytes_per_second.
struct Rate_Control_Entry {
  Rate_Control_Entry(std::uint32_t start, std::uint32_t end, std::size_t max_bps) noexcept
    : start_time(start), end_time(end), max_bytes_per_second(max_bps)
  {
  }

  std::uint32_t start_time;
  std::uint32_t end_time;
  std::size_t max_bytes_per_second;

  bool operator==(const Rate_Control_Entry& o) const noexcept
  {
    return start_time == o.start_time && end_time == o.end_time &&
           max_bytes_per_second == o.max_bytes_per_second;
  }
  bool operator!=(const Rate_Control_Entry& o) const noexcept { return !(*this == o); }
};

#endif
