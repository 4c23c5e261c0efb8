// Restore path conversion: the parameters' JSON form, the type table and
// the converter chains built from the parameters.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hadoop/common/path_convert.h"
#include "host/json/json_text.h"
#include "tests/support/log_capture.h"

namespace {

typedef Path_Converter_Params P;

json_spirit::Object parse(const std::string& text)
{
  json_spirit::Value v;
  EXPECT_TRUE(loads_json(text, v)) << text;
  return v.get_obj();
}

std::string write(const P& p)
{
  json_spirit::Object obj;
  p >> obj;
  return JSON_Dump(json_spirit::Value(obj), false).str();
}

P strip(const std::string& location, std::size_t n)
{
  P p;
  p.type = "strip";
  p.location = location;
  p.strip_components = n;
  return p;
}

P transform(const std::string& location, const P::Transform_Map_Type& map)
{
  P p;
  p.type = "transform";
  p.location = location;
  p.transform_map = map;
  return p;
}

P invalid_char(const std::string& handler)
{
  P p;
  p.type = "invalid_char";
  p.location = "/r";
  p.invalid_handler = handler;
  return p;
}

P of_type(const std::string& type)
{
  P p;
  p.type = type;
  p.location = "/r";
  return p;
}

// A single 256-character component. "none" passes it through, but the other converters skip it, so
// the component limit checked by these cases is 255.
const std::string long_name(256, 'n');

struct Conversion {
  const char* what;
  P params;
  std::string in;
  MTF::Error_Code rc;
  // Compared only when rc is E_OK; for E_SKIP the path is left unchecked.
  std::string out;  // when E_OK
};

TEST(Path_Convert, ChainsConvertPaths)
{
  // "/data/hot" is a longer prefix than "/data", so it wins for "/r/data/hot/x". Prefixes match
  // whole components, so "/r/database/a" is left as it is.
  const P::Transform_Map_Type map = {{"/data", "/moved"}, {"/data/hot", "/hot"}};
  // For strip("/r", 2) on "/r/data/a/f", the part below the location is "data/a/f"; dropping two
  // components leaves "f", giving "/r/f". The escape case turns 250 'n' characters plus "::" into
  // 250 + 6 = 256 characters, which exceeds the limit. The 4096 case is 3 + 4093 + 2 = 4098
  // characters long.
  const std::vector<Conversion> cases = {
    {"none changes nothing", of_type("none"), "/r/data/a:b", MTF::E_OK, "/r/data/a:b"},
    {"none has no length limit", of_type("none"), "/r/" + long_name, MTF::E_OK, "/r/" + long_name},
    {"empty type is none", of_type(""), "/r/" + long_name, MTF::E_OK, "/r/" + long_name},
    {"strip drops components below the location", strip("/r", 2), "/r/data/a/f", MTF::E_OK, "/r/f"},
    {"strip keeps deeper components", strip("/r/", 1), "/r/data/a/f", MTF::E_OK, "/r/a/f"},
    {"strip skips what it empties", strip("/r", 2), "/r/data/a", MTF::E_SKIP, ""},
    {"strip 0 changes nothing", strip("/r", 0), "/r/data/a", MTF::E_OK, "/r/data/a"},
    {"strip ends in the length limit", strip("/r", 1), "/r/d/" + long_name, MTF::E_SKIP, ""},
    {"transform by longest prefix", transform("/r", map), "/r/data/hot/x", MTF::E_OK, "/r/hot/x"},
    {"transform stays under the location", transform("/r", map), "/r/data/a", MTF::E_OK, "/r/moved/a"},
    {"transform leaves unmatched paths", transform("/r", map), "/r/database/a", MTF::E_OK,
     "/r/database/a"},
    {"transform ends in the length limit", transform("/r", map), "/r/data/" + long_name,
     MTF::E_SKIP, ""},
    {"path limit is 4096", transform("/r", map), "/r/" + std::string(4093, 'p') + "/x", MTF::E_SKIP,
     ""},
    {"invalid_char skip", invalid_char("skip"), "/r/a:b", MTF::E_SKIP, ""},
    {"invalid_char skip passes clean paths", invalid_char("skip"), "/r/ab", MTF::E_OK, "/r/ab"},
    {"invalid_char erase", invalid_char("erase"), "/r/a:b/c:", MTF::E_OK, "/r/ab/c"},
    {"invalid_char escape", invalid_char("escape"), "/r/a:b", MTF::E_OK, "/r/a%3Ab"},
    {"invalid_char escape then length limit", invalid_char("escape"),
     "/r/" + std::string(250, 'n') + "::", MTF::E_SKIP, ""},
  };
  // Silences the log output the converters write while they skip.
  test_support::Log_Capture quiet;
  for (const Conversion& c : cases) {
    MTF_FS::IPath_Converter_var conv = make_path_converter(c.params);
    // ASSERT stops the whole test at the first case that builds no converter.
    ASSERT_NE(conv.get(), nullptr) << c.what;
    std::string path = c.in;
    EXPECT_EQ(conv->convert(path, 0, false), c.rc) << c.what;
    if (c.rc == MTF::E_OK) {
      EXPECT_EQ(path, c.out) << c.what;
    }
  }
}

TEST(Path_Convert, NoConverterForUnknownTypesAndHandlers)
{
  // Type and handler names must match exactly, including case. invalid_char needs a handler, and
  // an empty, miscased or unknown handler builds no converter.
  for (const P& p : {invalid_char(""), invalid_char("Skip"), invalid_char("replace"),
                     of_type("invalid_char"), of_type("Strip"), of_type("NONE"), of_type("copy")}) {
    EXPECT_EQ(make_path_converter(p).get(), nullptr) << p.type << " / " << p.invalid_handler;
  }
}

TEST(Path_Convert, InvalidCharFromARequestBuildsNoConverter)
{
  // The JSON form carries no handler: the servant's record has none.
  P sent = invalid_char("escape");
  json_spirit::Object obj;
  sent >> obj;
  P got;
  // Reading back gives the type but not the handler, so the round-tripped record cannot build a
  // converter.
  got << obj;
  EXPECT_EQ(got.type, "invalid_char");
  EXPECT_EQ(got.invalid_handler, "");
  EXPECT_EQ(make_path_converter(got).get(), nullptr);
}

struct Written {
  const char* what;
  P params;
  const char* json;
};

TEST(Path_Convert, WritesTheJsonForm)
{
  P both = transform("/r", {{"/a", "/b"}});
  both.strip_components = 2;
  // A strip count of 0 writes no "value" member. When both a map and a count are set, only the map
  // is written as "value".
  const std::vector<Written> cases = {
    {"fresh record", P(), R"({"location":"","type":"none"})"},
    {"strip count", strip("/r", 2), R"({"location":"/r","type":"strip","value":2})"},
    {"strip 0 writes no value", strip("/r", 0), R"({"location":"/r","type":"strip"})"},
    {"transform map", transform("/r", {{"/a", "/b"}, {"/c", "/d"}}),
     R"({"location":"/r","type":"transform","value":{"/a":"/b","/c":"/d"}})"},
    {"map wins over count", both, R"({"location":"/r","type":"transform","value":{"/a":"/b"}})"},
    {"handler is not written", invalid_char("skip"), R"({"location":"/r","type":"invalid_char"})"},
  };
  for (const Written& c : cases)
    EXPECT_EQ(write(c.params), c.json) << c.what;

  json_spirit::Object obj;
  strip("/r", 7) >> obj;
  // The strip count is written as an unsigned 64-bit JSON integer.
  EXPECT_TRUE(obj["value"].is_uint64());
}

struct Read {
  const char* what;
  const char* json;
  std::string type;
  std::string location;
  std::size_t strip;
  P::Transform_Map_Type map;
};

TEST(Path_Convert, ReadsTheJsonForm)
{
  // Reading ignores members of the wrong kind: a non-string type or location, a string or real
  // "value" for strip, and non-string map members. A record with no type keeps "none".
  const std::vector<Read> cases = {
    {"strip", R"({"type":"strip","value":3})", "strip", "", 3, {}},
    {"transform", R"({"type":"transform","location":"/r","value":{"/a":"/b"}})", "transform", "/r",
     0, {{"/a", "/b"}}},
    {"only string members", R"({"value":{"/a":"/b","/n":5,"/o":{},"/z":null}})", "none", "", 0,
     {{"/a", "/b"}}},
    {"no type keeps none", R"({"location":"/r"})", "none", "/r", 0, {}},
    {"non-string type and location ignored", R"({"type":2,"location":false})", "none", "", 0, {}},
    {"value of another kind ignored", R"({"type":"strip","value":"3"})", "strip", "", 0, {}},
    {"real value ignored", R"({"type":"strip","value":2.5})", "strip", "", 0, {}},
    {"empty object", "{}", "none", "", 0, {}},
  };
  for (const Read& c : cases) {
    P p;
    p << parse(c.json);
    EXPECT_EQ(p.type, c.type) << c.what;
    EXPECT_EQ(p.location, c.location) << c.what;
    EXPECT_EQ(p.strip_components, c.strip) << c.what;
    EXPECT_EQ(p.transform_map, c.map) << c.what;
    EXPECT_EQ(p.invalid_handler, "") << c.what;
  }
}

TEST(Path_Convert, ReadingUpdatesTheRecord)
{
  P p = transform("/r", {{"/a", "/old"}, {"/keep", "/k"}});
  p.strip_components = 4;
  // Reading merges into the record. Map keys present in the JSON are overwritten or added, other
  // keys are kept, and fields absent from the JSON keep their earlier values.
  p << parse(R"({"value":{"/a":"/new","/b":"/c"}})");
  EXPECT_EQ(p.type, "transform");
  EXPECT_EQ(p.location, "/r");
  EXPECT_EQ(p.strip_components, 4u);
  EXPECT_EQ(p.transform_map, (P::Transform_Map_Type{{"/a", "/new"}, {"/b", "/c"}, {"/keep", "/k"}}));

  P copy;
  copy = p;
  // Copy assignment and a write-then-read round trip are compared through their written JSON.
  EXPECT_EQ(write(copy), write(p));
  P back;
  back << parse(write(p));
  EXPECT_EQ(write(back), write(p));
}

TEST(Path_Convert, RefusesStripCountsOutOfRange)
{
  // Only 0 through 2147483647 (2^31 - 1) are accepted. Each out-of-range value throws Value_Error
  // and leaves the count at 0.
  for (const char* json : {R"({"value":-1})", R"({"value":2147483648})",
                           R"({"value":18446744073709551615})"}) {
    P p;
    EXPECT_THROW(p << parse(json), json_spirit::Value_Error) << json;
    EXPECT_EQ(p.strip_components, 0u) << json;
  }
  P p;
  p << parse(R"({"value":2147483647})");
  EXPECT_EQ(p.strip_components, 2147483647u);
}

struct Named {
  const char* name;
  int len;
  P::Path_Converter_Type type;
};

TEST(Path_Convert, TypeTable)
{
  // name_to_type compares the first len characters against whole table names. So "stripped" with
  // length 5 matches strip, "strip" with length 4 matches nothing, and a null name or a length of
  // zero or less gives TYPE_NONE.
  const std::vector<Named> by_name = {
    {"none", 4, P::TYPE_NONE},
    {"invalid_char", 12, P::TYPE_INVALID_CHAR},
    {"strip", 5, P::TYPE_STRIP},
    {"transform", 9, P::TYPE_TRANSFORM},
    {"stripped", 5, P::TYPE_STRIP},  // the first len characters
    {"strip", 4, P::TYPE_NONE},      // only whole names
    {"Strip", 5, P::TYPE_NONE},      // case-sensitive
    {"strip", 0, P::TYPE_NONE},
    {"strip", -1, P::TYPE_NONE},
    {"", 0, P::TYPE_NONE},
    {nullptr, 5, P::TYPE_NONE},
  };
  for (const Named& c : by_name)
    EXPECT_EQ(P::name_to_type(c.name, c.len), c.type) << (c.name ? c.name : "(null)") << " " << c.len;

  EXPECT_STREQ(P::type_to_name(P::TYPE_NONE), "none");
  EXPECT_STREQ(P::type_to_name(P::TYPE_INVALID_CHAR), "invalid_char");
  EXPECT_STREQ(P::type_to_name(P::TYPE_STRIP), "strip");
  EXPECT_STREQ(P::type_to_name(P::TYPE_TRANSFORM), "transform");
  // A value outside the four named types gives nullptr.
  EXPECT_EQ(P::type_to_name(static_cast<P::Path_Converter_Type>(4)), nullptr);

  // Row order and terminator as the table is defined.
  const char* order[] = {"none", "strip", "transform", "invalid_char"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(path_converter_type_table[i].key, order[i]);
    EXPECT_EQ(path_converter_type_table[i].len, std::strlen(order[i]));
  }
  // The table ends with a null-key row whose value is TYPE_NONE.
  EXPECT_EQ(path_converter_type_table[4].key, nullptr);
  EXPECT_EQ(path_converter_type_table[4].value, P::TYPE_NONE);
}

}  // namespace
