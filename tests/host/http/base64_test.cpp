#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/http/base64.h"

TEST(Base64, RoundTripsEveryPaddingLength)
{
  for (std::string s : {std::string(""), std::string("a"), std::string("ab"), std::string("abc"),
                        std::string("\x00\xff\x10 binary", 10)}) {
    std::string back;
    if (s.empty()) {
      EXPECT_EQ(base64_encode(s), "");
      continue;
    }
    ASSERT_TRUE(base64_decode(base64_encode(s), back));
    EXPECT_EQ(back, s);
  }
  EXPECT_EQ(base64_encode("ab"), "YWI=");
  std::string out = "kept";
  EXPECT_FALSE(base64_decode("YWI", out));
  EXPECT_FALSE(base64_decode("Y!I=", out));
  EXPECT_EQ(out, "kept");
}

TEST(Base64, MatchesTheStandardVectorsAndRefusesMisplacedPadding)
{
  const std::pair<const char*, const char*> vectors[] = {
      {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}, {"\xfb\xef", "++8="}};
  for (const auto& v : vectors) {
    EXPECT_EQ(base64_encode(v.first), v.second);
    std::string back;
    ASSERT_TRUE(base64_decode(v.second, back)) << v.second;
    EXPECT_EQ(back, v.first);
  }
  for (const char* bad : {"====", "Z===", "Zg=a", "Z=g=", "Zm9v====", "Zm 9", "Zm9\n"}) {
    std::string out = "kept";
    EXPECT_FALSE(base64_decode(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}
