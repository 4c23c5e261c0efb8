/*
 * Tests parsing JSON text with loads_json and writing it back with JSON_Dump. Compact dumps sort
 * object keys, keep the last of duplicate keys, and read back as the same value. Integers keep a
 * signed or unsigned 64-bit kind, and larger ones become reals. Bad text, or nesting past
 * max_json_depth, fails without touching the target. A value built deeper than the limit dumps as
 * empty text with ok() false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host/json/json_text.h"

using namespace json_spirit;

// Reals are always written with a fraction or an exponent so they read back as reals: 1e2 becomes
// 100.0, and 2^64, one past the largest uint64, becomes a real.
TEST(JsonText, ParseAndDumpCompact)
{
  struct Case {
    const char* text;
    const char* dumped;
  } cases[] = {
    {R"({"b":1,"a":[true,false,null]})", R"({"a":[true,false,null],"b":1})"},
    {R"( { "k" : "v" , "k" : "later" } )", R"({"k":"later"})"},
    {R"(["a\"b\\c\n\u00e9\/"])", "[\"a\\\"b\\\\c\\n\xc3\xa9/\"]"},
    {"[9223372036854775807,-9223372036854775808]", "[9223372036854775807,-9223372036854775808]"},
    {"[9223372036854775808,18446744073709551615]", "[9223372036854775808,18446744073709551615]"},
    {"[1.5,1e2,-0.25,0.1]", "[1.5,100.0,-0.25,0.1]"},
    {"[18446744073709551616]", "[18446744073709551616.0]"},
    {"[1e300]", "[1e+300]"},
    {R"({"":{},"x":[]})", R"({"":{},"x":[]})"},
    {"\"top-level string\"", "\"top-level string\""},
    {"42", "42"},
  };
  for (const Case& c : cases) {
    Value v;
    ASSERT_TRUE(loads_json(c.text, v)) << c.text;
    EXPECT_EQ(JSON_Dump(v, false).str(), c.dumped) << c.text;
    // What was dumped reads back as the same value.
    Value again;
    ASSERT_TRUE(loads_json(JSON_Dump(v, false).str(), again));
    EXPECT_EQ(again, v) << c.text;
  }
}

TEST(JsonText, IntegerKinds)
{
  Value v;
  // 9223372036854775807 is the largest int64 and stays signed, the next number fits only uint64,
  // and both 2^64 and 2.0 are reals.
  ASSERT_TRUE(loads_json("[9223372036854775807,9223372036854775808,-1,18446744073709551616,2.0]", v));
  const Array& a = v.get_array();
  EXPECT_FALSE(a[0].is_uint64());
  EXPECT_EQ(a[0].get_int64(), std::numeric_limits<long long>::max());
  EXPECT_TRUE(a[1].is_uint64());
  EXPECT_EQ(a[1].get_uint64(), 9223372036854775808ULL);
  EXPECT_EQ(a[2].get_int64(), -1);
  EXPECT_EQ(a[3].type(), real_type);
  EXPECT_EQ(a[4].type(), real_type);
}

TEST(JsonText, BadTextLeavesValueUntouched)
{
  // One bracket past the limit, so the text is refused.
  const std::string deep(max_json_depth + 1, '[');
  // The refused texts also cover an invalid UTF-8 byte, a leading zero, an exponent out of double
  // range, and single quotes.
  const char* cases[] = {"", "{", "[1,]", R"({"a"})", "1 2", "{} x", "[\"\xff\"]", "[01]", "[1e999]",
                         "nul", "{'a':1}"};
  for (const char* text : cases) {
    Value v("untouched");
    EXPECT_FALSE(loads_json(text, v)) << text;
    EXPECT_EQ(v.get_str(), "untouched") << text;
  }
  Value v("untouched");
  EXPECT_FALSE(loads_json(deep + std::string(max_json_depth + 1, ']'), v));
  EXPECT_EQ(v.get_str(), "untouched");
  // A null buffer with zero length is refused rather than read.
  EXPECT_FALSE(loads_json(nullptr, 0, v));
}

TEST(JsonText, NestingUpToTheLimit)
{
  Value v;
  std::string text = std::string(max_json_depth, '[') + std::string(max_json_depth, ']');
  ASSERT_TRUE(loads_json(text, v));
  JSON_Dump dump(v, false);
  EXPECT_TRUE(dump.ok());
  EXPECT_EQ(dump.str(), text);

  // Built deeper than that in code: no text rather than a broken one.
  Value deeper(Array{v});
  // Wrapping the limit-deep value in one more array puts it one level past max_json_depth.
  JSON_Dump too_deep(deeper, false);
  EXPECT_FALSE(too_deep.ok());
  EXPECT_TRUE(too_deep.str().empty());
}

TEST(JsonText, DumpKinds)
{
  Object o{{"pw", Value(secure_string("s3cret"))},
           {"nan", Value(std::nan(""))},
           {"inf", Value(std::numeric_limits<double>::infinity())},
           {"three", Value(3.0)},
           {"ctl", Value(std::string("a\x01" "b"))},
           {"neg", Value(-5)}};
  EXPECT_EQ(JSON_Dump(Value(o), false).str(),
            R"({"ctl":"a\u0001b","inf":null,"nan":null,"neg":-5,"pw":"s3cret","three":3.0})");
  EXPECT_EQ(std::string(JSON_Dump(Value(o), false, JSON_Dump::SECRETS_MASKED).c_str()).find("s3cret"),
            std::string::npos);

  Value nested(Object{{"a", Value(Array{Value(1), Value(Object{{"b", Value("c")}})})}});
  // The pretty form uses newlines and a two-space indent, and it still parses back to the same
  // value.
  std::string pretty = JSON_Dump(nested, true).str();
  EXPECT_NE(pretty.find('\n'), std::string::npos);
  EXPECT_NE(pretty.find("  \"a\""), std::string::npos) << pretty;
  Value back;
  ASSERT_TRUE(loads_json(pretty, back));
  EXPECT_EQ(back, nested);
}
