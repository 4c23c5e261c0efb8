#ifndef TESTS_SUPPORT_TEXT_LOG_LINES_H
#define TESTS_SUPPORT_TEXT_LOG_LINES_H

// Checks a program's text log (the agent's standard error) line by line:
// each line must begin with its own time and priority, as
// "2024-05-01 12:00:00.123@LM_ERROR@", or continue the entry above it (an
// internal check's stack trace: TEXT_LOG_CONTINUATION first), and hold no
// raw control character.

#include <string>
#include <vector>

namespace test_support {

// The lines of `log` that break that rule, each as it came (empty: none).
std::vector<std::string> unsound_log_lines(const std::string& log);

}  // namespace test_support

#endif
