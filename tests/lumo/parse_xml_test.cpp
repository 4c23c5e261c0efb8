/*
 * Checks parse_xml_string and parse_xml against ACEXML SAX handlers. Recording_Handler turns each
 * start, text and end event into one line, so a test compares whole event sequences, including the
 * events delivered before a failure. Column_Handler collects one attribute of every "result"
 * element into a vector that the caller owns, and Throwing_Handler throws at the first element.
 * Each test captures the log with Log_Capture to check the exact LM_ERROR or LM_EMERGENCY line
 * written on failure. File tests write their input into a Temp_Dir through write_file. Under ASan,
 * Leak_Check_Off turns leak detection off for one scope.
 */
#include <gtest/gtest.h>

#include <ACEXML/common/Attributes.h>
#include <ACEXML/common/DefaultHandler.h>
#include <ACEXML/common/SAXExceptions.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "lumo/parse_xml.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes every SAX event it sees as one line of text.
class Recording_Handler : public ACEXML_DefaultHandler {
public:
  // Events are kept in arrival order. A start line lists the attributes after the local name, so
  // <b k="v"> records "start b k=v".
  std::vector<std::string> events;

  void startElement(const ACEXML_Char*, const ACEXML_Char* local_name, const ACEXML_Char*,
                    ACEXML_Attributes* atts) override
  {
    std::string e = std::string("start ") + local_name;
    // The null test on atts sits in the loop condition, so an element with no attribute list
    // records just "start name".
    for (size_t i = 0; atts != nullptr && i < atts->getLength(); ++i)
      e += std::string(" ") + atts->getLocalName(i) + "=" + atts->getValue(i);
    events.push_back(e);
  }
  void characters(const ACEXML_Char* ch, size_t start, size_t length) override
  {
    // The text is taken from ch using start and length and does not rely on a terminator, so each
    // characters callback becomes exactly one "text" line.
    events.push_back("text " + std::string(ch + start, length));
  }
  void endElement(const ACEXML_Char*, const ACEXML_Char* local_name, const ACEXML_Char*) override
  {
    // Only the local name is recorded, so a prefixed element such as p:b shows up as "end b", as
    // in the namespace case.
    events.push_back(std::string("end ") + local_name);
  }
};

// The shape of the command-line result readers: a temporary that fills the
// caller's variable with one attribute of every "result" row.
class Column_Handler : public ACEXML_DefaultHandler {
public:
  // The key is kept as a pointer and the vector as a reference, not as copies. Both must outlive
  // the handler. That holds in the test, where the handler is a temporary built inside the parse
  // call.
  Column_Handler(const char* key, std::vector<std::string>& names) : key_(key), names_(names) {}

  void startElement(const ACEXML_Char*, const ACEXML_Char* local_name, const ACEXML_Char*,
                    ACEXML_Attributes* atts) override
  {
    // Any element other than "result" is skipped, which is why the "other" row in the test adds
    // nothing.
    if (std::strcmp(local_name, "result") != 0 || atts == nullptr)
      return;
    // Every attribute whose local name equals the key is appended. The parser has already resolved
    // references in the value, which is why "sales &amp; ops" is stored as "sales & ops".
    for (size_t i = 0; i < atts->getLength(); ++i)
      if (std::strcmp(atts->getLocalName(i), key_) == 0)
        names_.push_back(atts->getValue(i));
  }

private:
  const char* key_;
  std::vector<std::string>& names_;
};

// Gives up at the first element, the SAX way or with a plain C++ exception.
class Throwing_Handler : public ACEXML_DefaultHandler {
public:
  explicit Throwing_Handler(bool sax) : sax_(sax) {}

  void startElement(const ACEXML_Char*, const ACEXML_Char*, const ACEXML_Char*,
                    ACEXML_Attributes*) override
  {
    // The flag chooses the exception type. The failure log names ACEXML_SAXException for the SAX
    // case but quotes what() for the std::runtime_error, as the two blocks of the
    // handler-exception test show.
    if (sax_)
      throw ACEXML_SAXException("handler gave up");
    throw std::runtime_error("handler gave up");
  }

private:
  bool sax_;
};

// Passes the string's size, so the terminating NUL is never part of the parsed length.
bool parse_text(const std::string& text, Recording_Handler& handler)
{
  return parse_xml_string(text.c_str(), text.size(), handler, "stm");
}

std::string write_file(const std::string& file, const std::string& content)
{
  // Opening with "w" truncates the file, so each case that writes cut.xml replaces the text of the
  // previous one. The path is returned even if the open fails, so such a failure would show up
  // later as a parse or open error.
  FILE* f = std::fopen(file.c_str(), "w");
  if (f != nullptr) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  return file;
}

using Events = std::vector<std::string>;

#if defined(__SANITIZE_ADDRESS__)
using Leak_Check_Off = __lsan::ScopedDisabler;
#else
// Does nothing; its constructor keeps builds without ASan from calling the
// guard an unused variable.
struct Leak_Check_Off {
  Leak_Check_Off() {}
};
#endif

}  // namespace

TEST(ParseXmlString, WellFormedDocumentsWithAndWithoutDeclaration)
{
  struct Case {
    const char* text;
    Events events;
  } cases[] = {
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b k=\"v\">x</b></a>",
     {"start a", "start b k=v", "text x", "end b", "end a"}},
    // Text printed by a command line carries no declaration.
    {"<a><b>x</b></a>", {"start a", "start b", "text x", "end b", "end a"}},
    // References are resolved by the parser.
    {"<v>a &amp; b &lt;c&gt; &#65;&quot;</v>", {"start v", "text a & b <c> A\"", "end v"}},
    // A DTD that cannot be reached is never fetched.
    {"<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"http://127.0.0.1:9/none.dtd\"><a>q</a>",
     {"start a", "text q", "end a"}},
    {"<p:a xmlns:p=\"urn:x\"><p:b/></p:a>", {"start a", "start b", "end b", "end a"}},
  };
  // Each case gets a fresh log capture and handler, so neither log lines nor events carry over
  // between cases.
  for (const auto& c : cases) {
    test_support::Log_Capture log;
    Recording_Handler handler;
    EXPECT_TRUE(parse_text(c.text, handler)) << c.text;
    EXPECT_EQ(handler.events, c.events) << c.text;
    // A successful parse writes nothing to the log at any priority.
    EXPECT_TRUE(log.lines().empty()) << log.text();
  }
}

TEST(ParseXmlString, MalformedDocumentFailsAndKeepsWhatWasRead)
{
  struct Case {
    const char* text;
    Events events;
  } cases[] = {
    // Text still pending at the break is not delivered.
    {"<a><b>x</b><c>y", {"start a", "start b", "text x", "end b", "start c"}},
    {"<a><b>x</c></a>", {"start a", "start b", "text x"}},
    {"just text", {}},
  };
  for (const auto& c : cases) {
    test_support::Log_Capture log;
    Recording_Handler handler;
    // The call returns false, yet every event delivered before the error stays in the handler. The
    // "just text" case fails before any element starts, so it records no events.
    EXPECT_FALSE(parse_text(c.text, handler)) << c.text;
    EXPECT_EQ(handler.events, c.events) << c.text;
    // The exception describes itself, then the caller's line names the text
    // and the exception's type.
    EXPECT_TRUE(log.contains("ACEXML_SAXParseException: ")) << log.text();
    // The caller's LM_ERROR line repeats the whole input text and ends with the exception's type
    // name.
    EXPECT_TRUE(log.contains(
      LM_ERROR, std::string("Failed to parse XML ") + c.text + ", ACEXML_SAXParseException\n"))
      << log.text();
  }
}

// Both a null pointer and "" are rejected by a check before any parsing. It writes exactly one
// LM_EMERGENCY line that names the source file and the failed condition, and the handler is never
// called.
TEST(ParseXmlString, EmptyOrNullTextFailsTheCheckWithoutParsing)
{
  for (const char* content : {static_cast<const char*>(nullptr), ""}) {
    test_support::Log_Capture log;
    Recording_Handler handler;
    EXPECT_FALSE(parse_xml_string(content, 0, handler, "stm"));
    EXPECT_TRUE(handler.events.empty());
    ASSERT_EQ(log.lines().size(), 1u) << log.text();
    EXPECT_EQ(log.lines()[0].priority, LM_EMERGENCY);
    EXPECT_NE(log.text().find("parse_xml.cpp:"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(", content is NULL or \"\":\n"), std::string::npos) << log.text();
  }
}

TEST(ParseXmlString, TextWithoutATerminatorIsNeverReadPastItsLength)
{
  // Exactly sized buffers: a read past the length is out of bounds.
  const std::string malformed = "<a><b>";
  // The vector holds exactly the six characters with no NUL after them, so under ASan any read
  // past the length would be reported. The logged text is exactly those six characters, followed
  // by the exception type.
  std::vector<char> text(malformed.begin(), malformed.end());
  {
    test_support::Log_Capture log;
    Recording_Handler handler;
    EXPECT_FALSE(parse_xml_string(text.data(), text.size(), handler, "stm"));
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to parse XML <a><b>, ACEXML_SAXParseException\n")) << log.text();
  }
  std::vector<char> one(1, '<');
  test_support::Log_Capture log;
  Recording_Handler handler;
  // The buffer is not empty, but the length is 0, so the call takes the same NULL-or-empty path as
  // "". The length decides this, not the first byte.
  EXPECT_FALSE(parse_xml_string(one.data(), 0, handler, "stm"));
  EXPECT_TRUE(handler.events.empty());
  EXPECT_NE(log.text().find(", content is NULL or \"\":\n"), std::string::npos) << log.text();
}

TEST(ParseXmlString, ReadsOnlyTheGivenLength)
{
  const std::string text = "<a>x</a><b>tail that is not part of it";
  Recording_Handler handler;
  // The length 8 covers "<a>x</a>" exactly. The second root element after it is never seen, so the
  // parse succeeds with only a's events.
  EXPECT_TRUE(parse_xml_string(text.c_str(), 8, handler, "stm"));
  EXPECT_EQ(handler.events, (Events{"start a", "text x", "end a"}));
}

TEST(ParseXmlString, TemporaryHandlerFillsTheCallersVariables)
{
  const std::string text =
    "<resultset>\n"
    "<result database_name=\"default\"/>\n"
    "<result database_name=\"sales &amp; ops\"/>\n"
    "<other database_name=\"ignored\"/>\n"
    "</resultset>\n";
  std::vector<std::string> names;
  // The handler temporary lives until the call returns. The results outlive it because it writes
  // through its reference into names.
  EXPECT_TRUE(parse_xml_string(text.c_str(), text.size(), Column_Handler("database_name", names),
                               "stm"));
  EXPECT_EQ(names, (std::vector<std::string>{"default", "sales & ops"}));
}

TEST(ParseXmlString, ExceptionFromTheHandlerIsReportedNotThrown)
{
  // ACEXML frees its parser context only on errors of its own: when a
  // handler throws, whatever the exception, that small loss is ACEXML's.
  [[maybe_unused]] Leak_Check_Off leak_check_off;
  const std::string text = "<a/>";
  {
    test_support::Log_Capture log;
    bool ok = true;
    // EXPECT_NO_THROW shows that a handler's exception is caught inside the call and turned into a
    // false return and one LM_ERROR line.
    EXPECT_NO_THROW(ok = parse_xml_string(text.c_str(), text.size(), Throwing_Handler(true), "stm"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to parse XML <a/>, ACEXML_SAXException\n"))
      << log.text();
  }
  {
    test_support::Log_Capture log;
    bool ok = true;
    EXPECT_NO_THROW(ok = parse_xml_string(text.c_str(), text.size(), Throwing_Handler(false), "stm"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to parse XML <a/>, handler gave up\n"))
      << log.text();
  }
}

// The parser itself would loop for ever or read past the end on the cut
// ones and the comments holding "--", and crash on the others.
TEST(ParseXml, TextTheParserCannotTakeIsRefusedBeforeParsing)
{
  // Each case pairs an input with the reason text that the pre-parse check is expected to log for
  // it.
  struct Case {
    const char* text;
    const char* reason;
  } const cases[] = {
    {"<a><!-- comment", "the document ends inside a comment"},
    {"<a><!-- comment --", "the document ends inside a comment"},
    {"<a><!-- a <!----></a>", "a comment holds \"--\""},
    {"<a><!-- a -- b --></a>", "a comment holds \"--\""},
    {"<a><?pi data ?", "the document ends inside a processing instruction"},
    {"<a><![CDATA[abc]]", "the document ends inside a CDATA section"},
    {"<a><![CDATA[a]]]></a>", "a CDATA section ends in an odd run of ']'"},
    {"<a><![CDATA[]]]]]></a>", "a CDATA section ends in an odd run of ']'"},
    {"<a><? pi ?></a>", "a processing instruction has no target"},
    {"<a><?\?></a>", "a processing instruction has no target"},
    {"<a><?\xfe x?></a>", "a processing instruction has no target"},
    {"<a><?H>\n<?></a>", "a processing instruction's target is not followed by a blank"},
    {"<a><?H", "a processing instruction's target is not followed by a blank"},
    {"<a><?R x>\n<?></a>", "a processing instruction holds \"<?\""},
    {"? x", "the document starts with a bare '?' or '!'"},
    {"?p<?xml version=\"1.0\"?><a/>", "the document starts with a bare '?' or '!'"},
    {"!-- x --><a/>", "the document starts with a bare '?' or '!'"},
  };
  // One directory serves every case, and each case overwrites cut.xml inside it before parsing the
  // file.
  test_support::Temp_Dir dir;
  for (const Case& c : cases) {
    {
      test_support::Log_Capture log;
      Recording_Handler handler;
      // The text is refused before the parser starts, so the handler sees no event at all. The log
      // line carries the check's own reason instead of an exception type.
      EXPECT_FALSE(parse_text(c.text, handler)) << c.text;
      EXPECT_TRUE(handler.events.empty()) << c.text;
      EXPECT_TRUE(log.contains(LM_ERROR, std::string("Failed to parse XML ") + c.text + ", " + c.reason + "\n"))
        << log.text();
    }
    // The same text is parsed again from a file. The log line then names the file path in place of
    // the text but keeps the same reason.
    std::string const file = write_file(dir / "cut.xml", c.text);
    test_support::Log_Capture log;
    Recording_Handler handler;
    EXPECT_FALSE(parse_xml(file.c_str(), handler)) << c.text;
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to parse XML " + file + ", " + c.reason + "\n")) << log.text();
  }
  // Their marks inside other constructs are text, not markup.
  Recording_Handler handler;
  // Inside a comment, "<?" and "<![CDATA[" are plain text, and inside CDATA, "<!--" and "<?" are
  // plain text. So the check has to track which construct it is in.
  EXPECT_TRUE(parse_text("<a><!-- <? <![CDATA[ --><![CDATA[<!--<?]]></a>", handler));
  // An even run of ']' before the closing '>' the parser reads.
  EXPECT_TRUE(parse_text("<a><![CDATA[a]]]]></a>", handler));
  // Here the run of three ']' is followed by 'b', not '>', so only the closing run of two is
  // judged, and a run of two is even.
  EXPECT_TRUE(parse_text("<a><![CDATA[a]]]b]]></a>", handler));
}

TEST(ParseXmlFile, ParsesAFileAndReportsTheFailures)
{
  test_support::Temp_Dir dir;
  // The newlines between the elements come back as "text \n" events. The one after </a> lies
  // outside the root and is not delivered.
  std::string good = write_file(dir / "good.xml", "<a>\n<b>x &amp; y</b>\n</a>\n");
  // The file stops in the middle of a second b element. Events up to that "start b" are still
  // delivered before the failure.
  std::string cut = write_file(dir / "cut.xml", "<?xml version=\"1.0\"?>\n<a><b>x</b><b>");

  {
    test_support::Log_Capture log;
    Recording_Handler handler;
    EXPECT_TRUE(parse_xml(good.c_str(), handler));
    EXPECT_EQ(handler.events,
              (Events{"start a", "text \n", "start b", "text x & y", "end b", "text \n", "end a"}));
    EXPECT_TRUE(log.lines().empty()) << log.text();
  }
  {
    test_support::Log_Capture log;
    Recording_Handler handler;
    EXPECT_FALSE(parse_xml(cut.c_str(), handler));
    EXPECT_EQ(handler.events, (Events{"start a", "start b", "text x", "end b", "start b"}));
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to parse XML " + cut + ", ACEXML_SAXParseException\n"))
      << log.text();
  }
  {
    test_support::Log_Capture log;
    Recording_Handler handler;
    std::string missing = good + ".missing";
    // A missing file fails before parsing. It produces exactly one LM_ERROR line, whose text
    // begins with a space.
    EXPECT_FALSE(parse_xml(missing.c_str(), handler));
    EXPECT_TRUE(handler.events.empty());
    ASSERT_EQ(log.lines().size(), 1u) << log.text();
    EXPECT_EQ(log.lines()[0].priority, LM_ERROR);
    EXPECT_EQ(log.lines()[0].text, " Failed to open XML " + missing + "\n");
  }
  // A null or empty path fails the same kind of check as empty content, at LM_EMERGENCY priority.
  for (const char* path : {static_cast<const char*>(nullptr), ""}) {
    test_support::Log_Capture log;
    Recording_Handler handler;
    EXPECT_FALSE(parse_xml(path, handler));
    EXPECT_TRUE(log.contains(LM_EMERGENCY, ", path is NULL or \"\":\n")) << log.text();
  }
}
