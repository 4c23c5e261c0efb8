/*
 * Encodes a log record as one line (marker, priority number, optional '+', space, escaped text)
 * and decodes such a line back. Decoding accepts only a marker, a number that is a single priority
 * bit and a space; any other line is passed on as plain LM_INFO text.
 */
#include "host/servant/servant_log_line.h"

#include <cerrno>
#include <cstdlib>

namespace {

const char MARK = '\x1f';
const char SPANS_LINES = '+';

// For example, 8 is a single bit and is accepted, while 6 and 0 are refused, as is any bit above
// LM_MAX.
bool is_priority(unsigned long p)
{
  // A single bit of the ACE priorities.
  return p != 0 && (p & (p - 1)) == 0 && p <= LM_MAX;
}

}  // namespace

std::string encode_servant_log_line(ACE_Log_Priority priority, const char* text, bool spans_lines)
{
  std::string line(1, MARK);
  line += std::to_string(static_cast<unsigned long>(priority));
  if (spans_lines)
    line += SPANS_LINES;
  line += ' ';
  // A null text is encoded as empty.
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    switch (*p) {
      case '\\': line += "\\\\"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += *p;
    }
  }
  line += '\n';
  return line;
}

void decode_servant_log_line(const std::string& line, ACE_Log_Priority& priority, std::string& text,
                             bool& spans_lines)
{
  std::size_t const space = line.find(' ');
  // The space must come after at least one character following the marker.
  if (line.size() > 1 && line[0] == MARK && space != std::string::npos && space > 1) {
    std::string number = line.substr(1, space - 1);
    // The '+' is removed before parsing; a line "\x1f+ x" leaves an empty number and falls back to
    // plain text.
    bool const spans = number.back() == SPANS_LINES;
    if (spans)
      number.pop_back();
    char* end = nullptr;
    errno = 0;
    unsigned long const p = std::strtoul(number.c_str(), &end, 10);
    if (!number.empty() && errno == 0 && end != nullptr && *end == '\0' && is_priority(p)) {
      priority = static_cast<ACE_Log_Priority>(p);
      spans_lines = spans;
      text.clear();
      for (std::size_t i = space + 1; i < line.size(); ++i) {
        char c = line[i];
        // A lone trailing backslash is kept as it is, and an unknown escape gives the character
        // after the backslash.
        if (c == '\\' && i + 1 < line.size()) {
          char const next = line[++i];
          c = next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
        text += c;
      }
      return;
    }
  }
  // The line's own newline was removed by the reader, so it is put back for the plain-text case.
  priority = LM_INFO;
  spans_lines = false;
  text = line;
  text += '\n';
}
