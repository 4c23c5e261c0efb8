// The text log's form of a message: control characters a value brings in
// are shown escaped, so no value can begin a line of its own or reach the
// terminal as a control sequence; only an entry meant to span lines keeps
// its line breaks, as indented continuation lines.

#include <gtest/gtest.h>

#include <ace/Log_Record.h>
#include <ace/OS_NS_sys_time.h>

#include <regex>
#include <string>

#include "host/util/multiline_log_scope.h"
#include "host/util/process_log.h"
#include "host/util/text_log_message.h"

namespace {

TEST(TextLogMessage, ControlCharactersAreShownEscapedOnOneLine)
{
  struct Case {
    const char* message;
    const char* shown;
  } const cases[] = {
    {"plain\n", "plain\n"},
    {"no line end", "no line end\n"},
    {"two line ends\n\n", "two line ends\n"},
    {"", "\n"},
    {"name 'x\nFORGED LINE'.\n", "name 'x\\nFORGED LINE'.\n"},
    {"crlf\r\nand tab\t.\n", "crlf\\r\\nand tab\\t.\n"},
    {"esc \x1b[2J bell \x07 del \x7f us \x1f.\n", "esc \\x1b[2J bell \\x07 del \\x7f us \\x1f.\n"},
    // What is not a control character stays as it was: UTF-8, backslashes.
    {"caf\xC3\xA9 \xE2\x82\xAC \\n \\x1b\n", "caf\xC3\xA9 \xE2\x82\xAC \\n \\x1b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(text_log_message(c.message, false), c.shown);
  }
  EXPECT_EQ(text_log_message(nullptr, false), "\n");
}

TEST(TextLogMessage, AnEntryThatSpansLinesKeepsThemAsContinuationLines)
{
  std::string const c = TEXT_LOG_CONTINUATION;
  EXPECT_EQ(text_log_message("check failed:\nframe 1\nframe 2\n\n", true),
            "check failed:\n" + c + "frame 1\n" + c + "frame 2\n");
  EXPECT_EQ(text_log_message("a\x1b[2J\r\nb\n", true), "a\\x1b[2J\\r\n" + c + "b\n");
  EXPECT_EQ(c.find_first_not_of(' '), std::string::npos);  // cannot pass for a time
}

std::string line_of(ACE_Log_Priority priority, const char* text)
{
  ACE_Log_Record record(priority, ACE_OS::gettimeofday(), 0);
  record.msg_data(text);
  return text_log_line(record);
}

TEST(TextLogLine, EachEntryIsTimePriorityAndTheMessageInItsTextLogForm)
{
  std::string const line = line_of(LM_ERROR, "instance 'x\x1b[2J\nFORGED'.\n");
  std::regex const form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}@LM_ERROR@instance 'x\\x1b\[2J\\nFORGED'\.\n)");
  EXPECT_TRUE(std::regex_match(line, form)) << line;

  std::string const c = TEXT_LOG_CONTINUATION;
  {
    Multiline_Log_Scope const lines;
    std::string const spanning = line_of(LM_EMERGENCY, "check:\nframe\n");
    EXPECT_NE(spanning.find("@LM_EMERGENCY@check:\n" + c + "frame\n"), std::string::npos) << spanning;
    {
      Multiline_Log_Scope const unmarked(false);  // passes on the mark it is in
      EXPECT_TRUE(log_entry_spans_lines());
    }
  }
  EXPECT_FALSE(log_entry_spans_lines());
  EXPECT_NE(line_of(LM_EMERGENCY, "check:\nframe\n").find("@LM_EMERGENCY@check:\\nframe\n"), std::string::npos);
}

}  // namespace
