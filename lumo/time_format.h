#ifndef LUMO_TIME_FORMAT_H
#define LUMO_TIME_FORMAT_H

// One time formatted with strftime into a fixed buffer of N characters, in
// local time or UTC. The text is empty when the format is NULL or the time
// cannot be converted.

#include <cstddef>
#include <ctime>

template <std::size_t N, bool local>
class POSIX_Time_Format {
public:
  POSIX_Time_Format(std::time_t t, const char* format) noexcept
  {
    buf_[0] = '\0';
    struct tm tm;
    if (format == nullptr)
      return;
    if ((local ? ::localtime_r(&t, &tm) : ::gmtime_r(&t, &tm)) == nullptr)
      return;
    // A result longer than N - 1 characters leaves the text empty.
    if (std::strftime(buf_, N, format, &tm) == 0)
      buf_[0] = '\0';
  }

  const char* c_str() const noexcept { return buf_; }

protected:
  char buf_[N];
};

#endif
