/*
 * Unit tests for the HiveQL text helpers. is_hive_identifier decides which names may be
 * back-quoted. hive_string_literal quotes a value and writes its output only on success.
 * HiveQL_Builder chains raw SQL with identifiers, literals and numbers and remembers the first
 * piece it refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "hadoop/hive_client/hiveql.h"
#include "tests/support/log_capture.h"

using hive::HiveQL_Builder;

TEST(HiveQL, NamesAreHivesBackQuotedIdentifiers)
{
  for (const char* good : {"sales", "Sales_2024", "1db", "a", "a_b_c", "_tmp", "_"})
    EXPECT_TRUE(hive::is_hive_identifier(good)) << good;
  // Letters, digits and underscores pass, in any position. Empty text, whitespace, punctuation and
  // the escaped byte strings are refused.
  for (const char* bad : {"", "a b", "a-b", "a`b", "a;b", "a.b", "d\xc3\xa9j\xc3\xa0", "a\n", "*", "a|b"})
    EXPECT_FALSE(hive::is_hive_identifier(bad)) << bad;
}

TEST(HiveQL, LiteralsEscapeQuotesAndBackslashesAndRefuseLineBreaks)
{
  struct Case {
    std::string text;
    bool ok;
    std::string literal;
  };
  // Backslashes and single quotes each get a backslash, so the two characters \' become \\\'
  // inside the quotes. Double quotes pass unchanged. A ';', CR, LF or NUL anywhere refuses the
  // whole value.
  const Case cases[] = {
    {"hdfs://ns1/repl/abc", true, "'hdfs://ns1/repl/abc'"},
    {"it's", true, "'it\\'s'"},
    {"a\\b", true, "'a\\\\b'"},
    {"\\'", true, "'\\\\\\''"},
    {"", true, "''"},
    {"say \"hi\"", true, "'say \"hi\"'"},
    {"a;b", false, ""},
    {"a\nb", false, ""},
    {"a\rb", false, ""},
    {std::string("a\0b", 3), false, ""},
  };
  for (const Case& c : cases) {
    // The sentinel shows that a refused value leaves the output as it was.
    std::string literal = "untouched";
    EXPECT_EQ(hive::hive_string_literal(c.text, literal), c.ok) << c.text;
    EXPECT_EQ(literal, c.ok ? c.literal : "untouched") << c.text;
  }
}

TEST(HiveQL, BuilderKeepsTheFirstRefusal)
{
  HiveQL_Builder q;
  q.sql("REPL DUMP ").identifier("sales").sql(" FROM ").number("12").sql(" WITH (").literal("k").sql("=").literal(
    "v").sql(");");
  EXPECT_TRUE(q.ok());
  EXPECT_EQ(q.text(), "REPL DUMP `sales` FROM 12 WITH ('k'='v');");

  HiveQL_Builder bad;
  // Three pieces are refused here, but refused() reports only the first one, the identifier, with
  // its line break shown as '?'.
  bad.sql("USE ").identifier("a\nb").sql("; ").name_literal("x*").number("1 OR 1");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.refused(), "name 'a?b'");
  test_support::Log_Capture log;
  EXPECT_FALSE(bad.check("show_tables"));
  EXPECT_TRUE(log.contains(LM_ERROR, "Refused to build HiveQL for show_tables: name 'a?b'.\n")) << log.text();

  // number() takes plain unsigned decimal digits only. Empty text, a sign, an exponent, a trailing
  // space and hex all fail.
  for (const char* evid : {"", "-1", "1e3", "12 ", "0x1"}) {
    HiveQL_Builder n;
    EXPECT_FALSE(n.number(evid).ok()) << evid;
  }
}
