#include <gtest/gtest.h>

#include <string>

#include "host/http/base64.h"
#include "host/http/json_body.h"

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

TEST(JsonBody, ParsesAndWritesEveryKind)
{
  json_spirit::Value v;
  ASSERT_TRUE(json_body_parse(
    R"({"s":"t","i":-5,"u":18446744073709551615,"r":1.5,"b":true,"n":null,"a":[1,"x"],"o":{"k":"v"}})", v));
  const json_spirit::Object& o = v.get_obj();
  EXPECT_EQ(o.at("s").get_str(), "t");
  EXPECT_EQ(o.at("i").get_int64(), -5);
  EXPECT_EQ(o.at("u").get_uint64(), 18446744073709551615ull);
  EXPECT_DOUBLE_EQ(o.at("r").get_real(), 1.5);
  EXPECT_TRUE(o.at("b").get_bool());
  EXPECT_TRUE(o.at("n").is_null());
  EXPECT_EQ(o.at("a").get_array().size(), 2u);
  EXPECT_EQ(o.at("o").get_obj().at("k").get_str(), "v");

  json_spirit::Value back;
  ASSERT_TRUE(json_body_parse(json_body_text(v), back));
  EXPECT_EQ(back, v);

  json_spirit::Object secret{{"password", json_spirit::Value(secure_string("p"))}};
  EXPECT_EQ(json_body_text(json_spirit::Value(secret)), R"({"password":"p"})");

  json_spirit::Value untouched("kept");
  EXPECT_FALSE(json_body_parse("{\"a\":", untouched));
  EXPECT_FALSE(json_body_parse("", untouched));
  EXPECT_EQ(untouched.get_str(), "kept");
}
