#ifndef LUMO_STRING_SPRINTF_H
#define LUMO_STRING_SPRINTF_H

// printf-style formatting straight into a std::string, reusing the capacity
// it already has and growing in steps of at least 128 characters.

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

// Formats into `out` at its end (append) or from its start. Returns the size
// of `out` afterwards, or the formatter's negative result on a format error;
// the string is then as it was before an append, or empty.
__attribute__((format(printf, 2, 0))) inline int string_vsprintf(std::string& out,
                                                                 const char* format, va_list ap,
                                                                 bool append)
{
  std::size_t const start = append ? out.size() : 0;
  for (;;) {
    std::size_t avail = out.size() - start;
    if (avail < 128) {
      avail = 128;
      out.resize(start + avail);
    }
    va_list aq;
    va_copy(aq, ap);
    int n = std::vsnprintf(&out[start], avail, format, aq);
    va_end(aq);
    if (n < 0) {
      if (start == 0)
        std::string().swap(out);
      else
        out.resize(start);
      return n;
    }
    if (static_cast<std::size_t>(n) < avail) {
      out.resize(start + static_cast<std::size_t>(n));
      return static_cast<int>(out.size());
    }
    if (static_cast<std::size_t>(n) == avail + 1)
      n += 128;
    out.resize(start + static_cast<std::size_t>(n) + 1);
  }
}

// Replaces the content of `out`; returns its new length or a negative value.
__attribute__((format(printf, 2, 3))) inline int string_sprintf(std::string& out,
                                                                const char* format, ...)
{
  va_list ap;
  va_start(ap, format);
  int const n = string_vsprintf(out, format, ap, false);
  va_end(ap);
  return n;
}

// A new string; empty after a format error.
__attribute__((format(printf, 1, 2))) inline std::string string_sprintf(const char* format, ...)
{
  std::string out;
  va_list ap;
  va_start(ap, format);
  string_vsprintf(out, format, ap, false);
  va_end(ap);
  return out;
}

#endif
