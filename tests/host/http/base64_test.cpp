#include <gtest/gtest.h>

#include <string>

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
