/*
 * Turns a message into one text-log entry. Trailing newlines are cut and control characters are
 * escaped, or, for a message that spans lines, its newlines are kept with a continuation prefix.
 * One newline is then appended.
 */
#include "host/util/text_log_message.h"

#include <cstring>

const char TEXT_LOG_CONTINUATION[] = "    ";

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

void append_escaped(std::string& out, unsigned char c)
{
  static const char hex[] = "0123456789abcdef";
  switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xf];
  }
}

}  // namespace

std::string text_log_message(const char* message, bool spans_lines)
{
  const char* const text = message != nullptr ? message : "";
  std::size_t end = std::strlen(text);
  // For example, "a\nb\n\n" ends at 3, so without spans_lines it becomes "a\\nb" plus the final
  // newline.
  while (end > 0 && text[end - 1] == '\n')
    --end;
  std::string out;
  out.reserve(end + 1);
  for (std::size_t i = 0; i < end; ++i) {
    unsigned char const c = static_cast<unsigned char>(text[i]);
    // Without spans_lines a newline falls through to is_control and is escaped.
    if (c == '\n' && spans_lines) {
      out += '\n';
      out += TEXT_LOG_CONTINUATION;
    } else if (is_control(c)) {
      append_escaped(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '\n';
  return out;
}
