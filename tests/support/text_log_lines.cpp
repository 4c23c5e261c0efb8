/*
 * Walks the log one line at a time and remembers whether the previous line belonged to a sound
 * entry. A line is sound when it holds no control character and either begins with the time and
 * priority head, or starts with TEXT_LOG_CONTINUATION right after a sound line. Every other line
 * is returned.
 */
#include "tests/support/text_log_lines.h"

#include <regex>
#include <sstream>

#include "host/util/text_log_message.h"

namespace test_support {

namespace {

bool holds_control(const std::string& line)
{
  for (unsigned char c : line) {
    // A tab counts as a control character; the newline itself is already stripped by getline.
    if (c < 0x20 || c == 0x7f)
      return true;
  }
  return false;
}

bool begins_entry(const std::string& line)
{
  static const std::regex head(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}@LM_[A-Z]+@)");
  return std::regex_search(line, head);
}

}  // namespace

std::vector<std::string> unsound_log_lines(const std::string& log)
{
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  bool in_entry = false;
  while (std::getline(in, line)) {
    // A continuation counts only after a sound line, so a continuation under a broken line is
    // reported too.
    bool const continues = in_entry && line.rfind(TEXT_LOG_CONTINUATION, 0) == 0;
    in_entry = !holds_control(line) && (begins_entry(line) || continues);
    if (!in_entry)
      out.push_back(line);
  }
  return out;
}

}  // namespace test_support
