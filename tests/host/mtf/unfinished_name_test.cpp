// The names restored files are written under until they are complete, and
// those the copies they replace stand under until they bear the name.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/mtf/unfinished_name.h"

namespace {

// With no '/', rfind returns npos and npos + 1 wraps to 0, so the whole string comes back.
std::string last_component(const std::string& path)
{
  return path.substr(path.rfind('/') + 1);
}

bool valid_utf8(const std::string& s)
{
  for (std::size_t i = 0; i < s.size();) {
    unsigned char const c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the sequence length. For example, 0xc3 >> 5 is 6, giving 2 bytes, and
    // 0xf0 >> 3 is 0x1e, giving 4 bytes. A continuation byte used as a lead gives 0 and fails.
    std::size_t const n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // Also fails when the sequence would run past the end of the string.
    if (n == 0 || i + n > s.size())
      return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
        return false;
    i += n;
  }
  return true;
}

TEST(Unfinished_Name, HiddenBesideItsTargetMarkedAndWithinTheComponentLimit)
{
  std::string const tag = "0123456789abcdef";
  struct Case {
    const char* what;
    std::string name;
  } const cases[] = {
      {"short", "blob3.bin"},
      {"255 bytes", std::string(255, 'n')},
      {"two-byte characters across the cut", std::string(2, 'x') + [] {
         std::string s;
         for (int i = 0; i < 126; ++i)
           s += "\xc3\xa9";
         return s;
       }()},
      {"four-byte characters", [] {
         std::string s;
         // 63 four-byte characters make 252 bytes.
         for (int i = 0; i < 63; ++i)
           s += "\xf0\x9f\x98\x80";
         return s;
       }()},
  };
  struct Kind {
    const char* mark;
    // unfinished_name and set_aside_name share the signature (target, tag, number), so both are
    // checked by the same loop.
    std::string (*name_of)(const std::string&, const std::string&, std::uint32_t);
  } const kinds[] = {{".unfinished-restore-", MTF::unfinished_name}, {".replaced-restore-", MTF::set_aside_name}};
  for (const Kind& k : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.mark) + c.what);
      std::string const target = "/tgt/data/" + c.name;
      std::string const hidden = k.name_of(target, tag, 255);
      std::string const name = last_component(hidden);
      EXPECT_EQ(hidden.substr(0, hidden.size() - name.size()), "/tgt/data/");
      EXPECT_LE(name.size(), 255u);
      EXPECT_EQ(name[0], '.');
      EXPECT_TRUE(valid_utf8(name));
      EXPECT_NE(name.find(k.mark + tag + "-255"), std::string::npos) << name;
      // As much of the name as fits leads, so a listing shows whose it is.
      std::string const kept = name.substr(1, name.find(k.mark) - 1);
      EXPECT_EQ(c.name.compare(0, kept.size(), kept), 0);
      // At least 200 bytes of the original name are kept, or all of it if shorter. "blob3.bin",
      // for example, is kept whole at 9 bytes.
      EXPECT_GE(kept.size(), std::min<std::size_t>(c.name.size(), 200u));
    }
  }
}

TEST(Unfinished_Name, NeverSharedByTwoRunsOrTwoChannels)
{
  std::string const a = MTF::make_run_tag();
  std::string const b = MTF::make_run_tag();
  EXPECT_EQ(a.size(), 16u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_NE(MTF::unfinished_name("/d/f", a, 0), MTF::unfinished_name("/d/f", b, 0));
  EXPECT_NE(MTF::unfinished_name("/d/f", a, 0), MTF::unfinished_name("/d/f", a, 1));
  // Given a bare name with no directory, the result has no directory either.
  EXPECT_EQ(MTF::unfinished_name("f", a, 3), ".f.unfinished-restore-" + a + "-3");
  EXPECT_EQ(MTF::set_aside_name("/d/f", a, 3), "/d/.f.replaced-restore-" + a + "-3");
}

}  // namespace
