/*
 * Tests the URL-encoding helpers and the query string builder. http_encode_string_i writes
 * percent-encoded text through an output iterator. Its flag word chooses the hex case, whether
 * spaces become plus signs, whether slashes are encoded and which reserved characters are kept.
 * HTTP_Query_String_Builder joins name=value pairs with & through the same encoder and remembers
 * whether a pair has already been written. The last test covers the prefix tests for the v5t,
 * lanfree and mtf schemes and URIs.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "lumo/http_helpers.h"
#include "lumo/uri_scheme.h"

namespace {

// The encoder's output is collected into a string, so each case compares whole results.
std::string encode(const char* text, unsigned int flags)
{
  std::string out;
  http_encode_string_i(text, flags, std::back_inserter(out));
  return out;
}

}  // namespace

TEST(HttpEncode, FlagWord)
{
  // With flag word 3 a space becomes + and a slash becomes %2f; with 0 a space is %20 and the
  // slash is kept. Hex digits are lower case unless HUT_FLAG_UPPERCASE is set. Letters, digits and
  // -_.~ always pass through. Under HUT_FLAG_SPACE a literal + is encoded so it cannot read as a
  // space.
  struct Case {
    const char* text;
    unsigned int flags;
    const char* encoded;
  } cases[] = {
    {"a b/c", 3, "a+b%2fc"},
    {"a b/c", 0, "a%20b/c"},
    {"a b/c", HUT_FLAG_UPPERCASE | HUT_FLAG_SLASH, "a%20b%2Fc"},
    {"(x)!*'/", HUT_FLAG_JS_ENCODE_URI_COMPONENT, "(x)!*'%2F"},
    {"\xE4", 0, "%e4"},
    {"\xE4", HUT_FLAG_UPPERCASE, "%E4"},
    {"AZaz09-_.~", 0, "AZaz09-_.~"},
    {"+", HUT_FLAG_SPACE, "%2b"},  // a plus must not read as a space
    {":a@b", 0, "%3aa%40b"},
    {"http://h:1/p?q=1&r=#f", HUT_FLAG_JS_ENCODE_URI, "http://h:1/p?q=1&r=#f"},
    {"\"<>\\^`{|}%", HUT_FLAG_JS_ENCODE_URI, "%22%3C%3E%5C%5E%60%7B%7C%7D%25"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(encode(c.text, c.flags), c.encoded) << c.text << " flags " << c.flags;
}

TEST(HttpEncode, EachKeepFlagKeepsOnlyItsCharacter)
{
  struct Case {
    unsigned int flag;
    char c;
  } cases[] = {
    {HUT_FLAG_KEEP_COLON, ':'},       {HUT_FLAG_KEEP_LEFT_PAREN, '('},
    {HUT_FLAG_KEEP_RIGHT_PAREN, ')'}, {HUT_FLAG_KEEP_SINGLE_QUOTE, '\''},
    {HUT_FLAG_KEEP_ASTERISK, '*'},    {HUT_FLAG_KEEP_EXCLAMATION, '!'},
    {HUT_FLAG_KEEP_POUND, '#'},       {HUT_FLAG_KEEP_DOLLAR, '$'},
    {HUT_FLAG_KEEP_AMPERSAND, '&'},   {HUT_FLAG_KEEP_PLUS, '+'},
    {HUT_FLAG_KEEP_COMMA, ','},       {HUT_FLAG_KEEP_SEMICOLON, ';'},
    {HUT_FLAG_KEEP_EQUAL, '='},       {HUT_FLAG_KEEP_QUESTION, '?'},
    {HUT_FLAG_KEEP_AT, '@'},
  };
  std::string all;
  for (const auto& c : cases)
    all += c.c;
  // For each keep flag, the string of all fifteen keepable characters must come out with only that
  // flag's character kept and every other one as a %xx escape.
  for (const auto& c : cases) {
    std::string expected;
    for (char other : all) {
      if (other == c.c) {
        expected += other;
      } else {
        char hex[4];
        // Lower-case hex is used, matching the encoder's output without HUT_FLAG_UPPERCASE.
        std::snprintf(hex, sizeof hex, "%%%02x", static_cast<unsigned char>(other));
        expected += hex;
      }
    }
    EXPECT_EQ(encode(all.c_str(), c.flag), expected) << c.c;
  }
}

TEST(HttpEncode, NullOrEmptyWritesNothing)
{
  std::string out = "keep";
  // Null or empty input returns false and writes nothing, so out keeps its content.
  EXPECT_FALSE(http_encode_string_i(nullptr, 3, std::back_inserter(out)));
  EXPECT_FALSE(http_encode_string_i("", 3, std::back_inserter(out)));
  EXPECT_EQ(out, "keep");
  EXPECT_TRUE(http_encode_string_i("x", 3, std::back_inserter(out)));
  EXPECT_EQ(out, "keepx");
}

TEST(QueryStringBuilder, PairsJoinedAndEncoded)
{
  std::string q;
  HTTP_Query_String_Builder build(std::back_inserter(q), false);
  // Each call returns the builder, so pairs can be chained. The two true arguments ask for both
  // the name and the value to be encoded.
  build("op", "LISTSTATUS", true, true, nullptr)("user.name", "a b", true, true, nullptr);
  EXPECT_EQ(q, "op=LISTSTATUS&user.name=a+b");

  // With the defaults the value is encoded, so the slash becomes %2f. The separator state carries
  // over from the earlier calls.
  build("destination", "/b");
  EXPECT_EQ(q, "op=LISTSTATUS&user.name=a+b&destination=%2fb");
}

TEST(QueryStringBuilder, NullValueEmptyNameAndPrefix)
{
  struct Case {
    bool has_pair;
    const char* name;
    const char* value;
    bool encode_name;
    bool encode_value;
    const char* prefix;
    const char* query;
  } cases[] = {
    {false, "recursive", nullptr, true, true, nullptr, "recursive"},
    {false, "k", "", true, true, nullptr, "k="},
    {true, "k", "v", true, true, nullptr, "&k=v"},
    {false, "", "v", true, true, nullptr, ""},
    {false, nullptr, "v", true, true, nullptr, ""},
    {false, "a b", "c/d", false, false, nullptr, "a b=c/d"},
    {false, "a b", "c/d", true, false, "x y.", "x+y.a+b=c/d"},
    {false, "n", "v", false, true, "p/", "p/n=v"},
    {false, "n", "v", true, true, "", "n=v"},
  };
  // A null value writes the bare name, an empty value writes "name=", and an empty or null name
  // writes nothing. The prefix goes before the name and is encoded along with it when the name is
  // encoded. An empty prefix adds nothing.
  for (const auto& c : cases) {
    std::string q;
    // has_pair set to true means a pair was already written, so the first pair here starts with &.
    HTTP_Query_String_Builder build(std::back_inserter(q), c.has_pair);
    build(c.name, c.value, c.encode_name, c.encode_value, c.prefix);
    EXPECT_EQ(q, c.query) << (c.name ? c.name : "NULL");
  }

  // An empty name leaves the separator state alone.
  std::string q;
  HTTP_Query_String_Builder build(std::back_inserter(q), false);
  // The empty name writes nothing and does not count as a pair, so "a=1" gets no leading &.
  build("", "x")("a", "1");
  EXPECT_EQ(q, "a=1");
}

TEST(QueryStringBuilder, AnyOutputIteratorAdvances)
{
  char buf[32] = {};
  // A plain char pointer serves as the output iterator, and the builder keeps it advancing across
  // calls. The zeroed buffer supplies the terminator.
  HTTP_Query_String_Builder_T<char*> build(buf, false);
  build("a b", "1")("c", "2/");
  EXPECT_STREQ(buf, "a+b=1&c=2%2f");
}

TEST(UriScheme, PrefixTests)
{
  struct Case {
    const char* text;
    bool v5t_scheme, lanfree_scheme, v5t_uri, mtf_uri, lanfree_uri;
  } cases[] = {
    {"v5t", true, false, false, false, false},
    {"v5ts", true, false, false, false, false},
    {"v5t://pool/x", true, false, true, false, false},
    {"v5ts://pool", true, false, true, false, false},
    {"v5t:/pool", true, false, false, false, false},  // one slash only
    {"V5T://pool", false, false, false, false, false},
    {"lanfree", false, true, false, false, false},
    {"lanfrees://p", false, true, false, false, true},
    {"lanfree://p", false, true, false, false, true},
    {"lanfre", false, false, false, false, false},
    {"mtf://p", false, false, false, true, false},
    {"mtfs://p", false, false, false, true, false},
    {"mtf:p", false, false, false, false, false},
    {"file:///p", false, false, false, false, false},
    {"", false, false, false, false, false},
    {nullptr, false, false, false, false, false},
  };
  // A scheme test matches its bare name or the name plus s at the start of the text,
  // case-sensitively. The URI tests also require "://" straight after the name. Null and empty
  // text match nothing.
  for (const auto& c : cases) {
    const char* name = c.text ? c.text : "NULL";
    EXPECT_EQ(is_v5t_scheme(c.text), c.v5t_scheme) << name;
    EXPECT_EQ(is_lanfree_scheme(c.text), c.lanfree_scheme) << name;
    EXPECT_EQ(is_v5t_uri(c.text), c.v5t_uri) << name;
    EXPECT_EQ(is_mtf_uri(c.text), c.mtf_uri) << name;
    EXPECT_EQ(is_lanfree_uri(c.text), c.lanfree_uri) << name;
  }
}
