/*
 * Checks the small text and file helpers with table-driven cases: how the tokenizer splits text,
 * how join_if2 places separators, that String_Arg hands back each source's own buffer, and which
 * paths is_regular_file accepts. The file check builds its own temporary directory holding a file,
 * a link to it and a dangling link, then removes them at the end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lumo/is_regular_file.h"
#include "lumo/secure_allocator.h"
#include "lumo/join.h"
#include "lumo/snprintf.h"
#include "lumo/string_arg.h"
#include "lumo/tokenize.h"

TEST(Tokenize, DroppedKeptAndEmptyTokens)
{
  // Each row gives the input, the delimiters that are dropped, the delimiters that come back as
  // tokens of their own, the empty-token policy and the expected tokens.
  struct Case {
    const char* text;
    const char* dropped;
    const char* kept;
    boost::empty_token_policy policy;
    std::vector<std::string> tokens;
  } cases[] = {
    {"kdc1,,kdc2,", ",", "", boost::drop_empty_tokens, {"kdc1", "kdc2"}},
    {"kdc1,,kdc2,", ",", "", boost::keep_empty_tokens, {"kdc1", "", "kdc2", ""}},
    {"a=b c", " ", "=", boost::drop_empty_tokens, {"a", "=", "b", "c"}},
    {"", ",", "", boost::drop_empty_tokens, {}},
  };
  for (const auto& c : cases) {
    std::string const text = c.text;
    std::vector<std::string> got;
    for (const auto& t : tokenize(text, c.dropped, c.kept, c.policy))
      got.push_back(t);
    // The input text labels a failing row.
    EXPECT_EQ(got, c.tokens) << c.text;
  }
  std::string const list = "x, y";
  std::vector<std::string> got;
  // In the two-argument form, "x, y" split on ',' and ' ' would leave an empty token between the
  // comma and the space; the expected {"x", "y"} shows that empty tokens are dropped by default.
  for (const auto& t : tokenize(list, ", "))
    got.push_back(t);
  EXPECT_EQ(got, (std::vector<std::string>{"x", "y"}));
}

TEST(JoinIf2, SeparatorFollowsOnlyWrittenElements)
{
  // Writers: 'w' writes the element, '-' writes nothing.
  struct Case {
    std::vector<std::string> elements;
    std::string joined;
  } cases[] = {
    {{"a", "-", "c"}, "a,c"},   // one separator in all
    {{"-", "b", "c"}, "b,c"},   // none before the first written one
    {{"a", "b", "-"}, "a,b,"},  // a last element writing nothing leaves it
    {{"a", "-", "-", "d"}, "a,d"},
    {{}, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream os;
    // The separator goes out after each written element that has another element after it. Tracing
    // {"a", "b", "-"}: "a" gives "a,", "b" gives "a,b,", and "-" writes nothing, so the trailing
    // comma stays.
    std::ostream& back = std::join_if2(c.elements.begin(), c.elements.end(), os, ',',
                                       [](std::ostream& o, const std::string& e) {
                                         if (e == "-")
                                           return false;
                                         o << e;
                                         return true;
                                       });
    // join_if2 hands back the stream it was given, so calls can be chained.
    EXPECT_EQ(&back, &os);
    EXPECT_EQ(os.str(), c.joined);
  }

  // Over a whole map, as the command-line options are joined.
  std::map<std::string, std::string> const opts{{"a", "1"}, {"b", ""}, {"c", "3"}};
  std::ostringstream os;
  // The map is ordered by key, and the writer skips "b" because its value is empty, so only a and
  // c are written, in that order.
  std::join_if2(opts, os, ' ', [](std::ostream& o, const std::pair<const std::string, std::string>& kv) {
    if (kv.second.empty())
      return false;
    o << "--" << kv.first << '=' << kv.second;
    return true;
  });
  EXPECT_EQ(os.str(), "--a=1 --c=3");
}

TEST(StringArg, ViewsEachSourceWithoutCopying)
{
  const char* c = "/etc/krb5.conf";
  std::string const s = "/var/tmp";
  secure_string const secret = "pw";
  snprintf_t<64> f("%s/%d", "/x", 1);
  // Comparing pointers rather than text shows that c_str() returns the source's own buffer.
  EXPECT_EQ(String_Arg(c).c_str(), c);
  EXPECT_EQ(String_Arg(s).c_str(), s.c_str());
  EXPECT_EQ(String_Arg(secret).c_str(), secret.c_str());
  EXPECT_EQ(String_Arg(f).c_str(), f.c_str());
  // snprintf_t<64> formats "%s/%d" with "/x" and 1 into a buffer of 64, giving "/x/1".
  EXPECT_STREQ(String_Arg(f).c_str(), "/x/1");
}

TEST(IsRegularFile, OnlyRegularFiles)
{
  // mkdtemp replaces the trailing X characters in this array in place, so dir holds the created
  // path afterwards.
  char dir[] = "/tmp/lumo_regular_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string const file = std::string(dir) + "/f";
  std::string const link = std::string(dir) + "/l";
  std::string const dangling = std::string(dir) + "/d";
  int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  // The link points at a name that is never created, so it dangles.
  ASSERT_EQ(::symlink((std::string(dir) + "/missing").c_str(), dangling.c_str()), 0);

  EXPECT_TRUE(is_regular_file(file.c_str()));
  // A link to a regular file counts as one, so the check follows links; the dangling link on the
  // next line does not.
  EXPECT_TRUE(is_regular_file(link.c_str()));
  EXPECT_FALSE(is_regular_file(dangling.c_str()));
  EXPECT_FALSE(is_regular_file(dir));
  EXPECT_FALSE(is_regular_file("/dev/null"));
  EXPECT_FALSE(is_regular_file((std::string(dir) + "/missing").c_str()));
  EXPECT_FALSE(is_regular_file(nullptr));

  ::unlink(dangling.c_str());
  ::unlink(link.c_str());
  ::unlink(file.c_str());
  ::rmdir(dir);
}
