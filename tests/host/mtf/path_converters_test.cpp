// The host's restore path converters, alone and chained.

#include <gtest/gtest.h>

#include <string>

#include "host/mtf/fs/chain_path_converter.h"
#include "host/mtf/fs/path_converters.h"
#include "tests/support/log_capture.h"

namespace {

using MTF_FS::IPath_Converter_var;

// One conversion: the input path, the code expected, and the path expected afterwards, which is
// checked only when the code is E_OK.
struct Case {
  const char* in;
  MTF::Error_Code rc;
  const char* out;  // when E_OK
};

// Converts each case as a file with mtime 0; the log capture only keeps the converters' messages
// out of the output.
void expect_cases(const IPath_Converter_var& conv, std::initializer_list<Case> cases)
{
  test_support::Log_Capture quiet;
  for (const Case& c : cases) {
    std::string path = c.in;
    EXPECT_EQ(conv->convert(path, 0, false), c.rc) << c.in;
    if (c.rc == MTF::E_OK) {
      EXPECT_EQ(path, c.out) << c.in;
    }
  }
}

// An empty converter, passed as the predecessor when nothing runs before a converter.
const IPath_Converter_var none;

TEST(Path_Converters, DummyChangesNothing)
{
  expect_cases(MTF_FS::create_dummy_path_converter(), {{"/r/a:b", MTF::E_OK, "/r/a:b"}});
}

TEST(Path_Converters, InvalidCharacters)
{
  // A path with ':' anywhere is skipped, while one without it is left as it was.
  expect_cases(MTF_FS::create_skip_invalid_path_converter({':'}, none),
               {{"/r/a/b", MTF::E_OK, "/r/a/b"}, {"/r/a:b/c", MTF::E_SKIP, ""}});
  // Each ':' is erased, so "c:" becomes "c"; a component that ends up empty, such as ":" alone,
  // makes the whole path skipped.
  expect_cases(MTF_FS::create_erase_invalid_char_converter({':'}, '/', none),
               {{"/r/a:b/c:", MTF::E_OK, "/r/ab/c"}, {"/r/:/c", MTF::E_SKIP, ""},
                {"/r/x/:", MTF::E_SKIP, ""}});
  // Each ':' becomes "%3A", a trailing one included.
  expect_cases(MTF_FS::create_escape_invalid_char_converter({{':', "%3A"}}, none),
               {{"/r/a:b:", MTF::E_OK, "/r/a%3Ab%3A"}});
}

TEST(Path_Converters, StripComponentsBelowTheLocation)
{
  // Two components after "/restore/" are removed, so "/restore/data/a/f" gives "/restore/f"; when
  // none would be left, the path is skipped. A path outside the location loses its first two
  // components instead: "/elsewhere/x/y/z" gives "/y/z".
  expect_cases(MTF_FS::create_strip_components_path_converter("/restore/", 2, none),
               {{"/restore/data/a/f", MTF::E_OK, "/restore/f"},
                {"/restore/data/a", MTF::E_SKIP, ""},
                {"/restore/data", MTF::E_SKIP, ""},
                {"/elsewhere/x/y/z", MTF::E_OK, "/y/z"}});
}

TEST(Path_Converters, TransformByLongestPrefix)
{
  // The longest matching prefix wins, and it matches only whole components: "/data/special/x" uses
  // "/sp", "/database/x" is left unchanged, and "/dat" never applies.
  MTF_FS::Transform_Map_Type map;
  map["/data"] = "/moved";
  map["/data/special/"] = "/sp";
  map["/dat"] = "/never";
  expect_cases(MTF_FS::create_transform_path_converter("/restore", map, true, none),
               {{"/restore/data/a", MTF::E_OK, "/restore/moved/a"},
                {"/restore/data", MTF::E_OK, "/restore/moved"},
                {"/restore/data/special/x", MTF::E_OK, "/restore/sp/x"},
                {"/restore/database/x", MTF::E_OK, "/restore/database/x"},
                {"/restore/other", MTF::E_OK, "/restore/other"}});
  // With false, the location "/restore" is dropped from the result.
  expect_cases(MTF_FS::create_transform_path_converter("/restore", map, false, none),
               {{"/restore/data/a", MTF::E_OK, "/moved/a"}});
}

TEST(Path_Converters, SkipTooLong)
{
  std::string long_name(256, 'n');
  std::string long_path = "/r/" + std::string(4094, 'p');
  // The limits are 255 characters for each name and 4096 for the whole path.
  IPath_Converter_var conv = MTF_FS::create_skip_too_long_path_converter(255, 4096, '/', none);
  test_support::Log_Capture log;
  std::string p = "/r/" + long_name;
  EXPECT_EQ(conv->convert(p, 0, false), MTF::E_SKIP);
  // A name of exactly 255 characters is accepted.
  p = "/r/" + std::string(255, 'n');
  EXPECT_EQ(conv->convert(p, 0, false), MTF::E_OK);
  // This path breaks both limits: it is longer than 4096, and its second name is 4094 characters.
  p = long_path + "/x";
  EXPECT_EQ(conv->convert(p, 0, false), MTF::E_SKIP);
  EXPECT_TRUE(log.contains(LM_WARNING, "a name is longer than 255 characters")) << log.text();
}

// A link of a chain runs its predecessor first and stops at its refusal.
class Tagging : public MTF_FS::Chain_Path_Converter<Tagging> {
public:
  explicit Tagging(const IPath_Converter_var& pre) : Chain_Path_Converter(pre) {}
  // Appends a tag for a directory or a file, then fails for a negative mtime.
  MTF::Error_Code convert_i(std::string& path, std::int64_t mtime, bool dir) const
  {
    path += dir ? "+dir" : "+file";
    return mtime < 0 ? MTF::E_FAILED : MTF::E_OK;
  }
};

TEST(Path_Converters, ChainsRunPredecessorsFirst)
{
  // The chain runs from the inside out: ':' is escaped, then Tagging appends its tag, and the
  // length check runs last.
  IPath_Converter_var chain = MTF_FS::create_skip_too_long_path_converter(
      255, 4096, '/',
      IPath_Converter_var(new Tagging(MTF_FS::create_escape_invalid_char_converter({{':', "_"}}, none))));
  std::string p = "/r/a:b";
  // "/r/a:b" becomes "/r/a_b", then "/r/a_b+dir".
  EXPECT_EQ(chain->convert(p, 5, true), MTF::E_OK);
  EXPECT_EQ(p, "/r/a_b+dir");
  p = "/r/x";
  // Tagging's E_FAILED for mtime -1 passes through the length check unchanged.
  EXPECT_EQ(chain->convert(p, -1, false), MTF::E_FAILED);

  // The predecessor skips "/r/#", so Tagging never runs: the path has no tag, and the E_FAILED
  // that mtime -1 would cause never happens.
  IPath_Converter_var refusing(new Tagging(MTF_FS::create_skip_invalid_path_converter({'#'}, none)));
  p = "/r/#";
  test_support::Log_Capture quiet;
  EXPECT_EQ(refusing->convert(p, -1, false), MTF::E_SKIP);
  EXPECT_EQ(p, "/r/#");
}

}  // namespace
