/*
 * Tests snprintf_t<N>, a printf-style formatter that keeps text of up to N-1 characters in an
 * inline buffer. Once the text does not fit, it moves to a heap block of length plus one bytes and
 * never returns to the inline buffer. It also tests string_sprintf and string_vsprintf, which
 * format into a std::string, either replacing its content or appending. Each result is a length,
 * as with snprintf, and is negative on a formatting error. After an error the target is emptied
 * or, when appending, restored to its prefix.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "lumo/snprintf.h"
#include "lumo/string_sprintf.h"

namespace {

// This is true when c_str points inside the object itself, meaning into the inline buffer rather
// than a heap block.
template <std::size_t N>
bool is_inline(const snprintf_t<N>& s)
{
  const char* p = s.c_str();
  const char* self = reinterpret_cast<const char*>(&s);
  return p >= self && p < self + sizeof(s);
}

}  // namespace

TEST(SnprintfT, StaysInlineUntilTheTextDoesNotFit)
{
  std::string const t63(63, 'x');
  // 63 characters plus the terminator fill exactly 64 bytes, so the text stays inline.
  snprintf_t<64> fits("%s", t63.c_str());
  EXPECT_TRUE(is_inline(fits));
  EXPECT_EQ(fits.length(), 63);
  EXPECT_EQ(fits.heap_size(), 0u);
  EXPECT_EQ(fits.c_str(), t63);

  std::string const t64(64, 'y');
  snprintf_t<64> spills("%s", t64.c_str());
  EXPECT_FALSE(is_inline(spills));
  EXPECT_EQ(spills.length(), 64);
  // 64 characters need 65 bytes with the terminator, one too many, so a heap block of exactly 65
  // bytes is taken.
  EXPECT_EQ(spills.heap_size(), 65u);
  EXPECT_EQ(spills.c_str(), t64);

  // Once on the heap, a short text stays there.
  const char* heap = spills.c_str();
  EXPECT_EQ(spills.set("%d-%s", 7, "z"), 3);
  // The pointer is unchanged because a shorter text is written into the existing heap block, which
  // is not shrunk.
  EXPECT_EQ(spills.c_str(), heap);
  EXPECT_STREQ(spills.c_str(), "7-z");
  EXPECT_EQ(spills.heap_size(), 65u);

  // A longer one grows the heap block once more.
  std::string const t200(200, 'w');
  EXPECT_EQ(spills.set("%s", t200.c_str()), 200);
  EXPECT_EQ(spills.heap_size(), 201u);
  EXPECT_EQ(spills.c_str(), t200);
}

TEST(SnprintfT, EveryCapacityInUseFormats)
{
  snprintf_t<32> a("%s/%u", "/etc", 32u);
  snprintf_t<128> b("%s/%u", "/etc", 128u);
  snprintf_t<256> c("%s/%u", "/etc", 256u);
  snprintf_t<1024> d("%s/%u", "/etc", 1024u);
  snprintf_t<4096> e("%s/%u", "/etc", 4096u);
  EXPECT_STREQ(a.c_str(), "/etc/32");
  EXPECT_STREQ(b.c_str(), "/etc/128");
  EXPECT_STREQ(c.c_str(), "/etc/256");
  EXPECT_STREQ(d.c_str(), "/etc/1024");
  EXPECT_STREQ(e.c_str(), "/etc/4096");
  // Even the 4096-byte capacity keeps a short text inside the object.
  EXPECT_TRUE(is_inline(e));

  snprintf_t<32> empty;
  EXPECT_STREQ(empty.c_str(), "");
  EXPECT_EQ(empty.length(), 0);
}

TEST(StringSprintf, ReplacesTheContentAndReturnsTheLength)
{
  std::string s = "old content that is longer than the new one";
  EXPECT_EQ(string_sprintf(s, "%s=%d", "k", 42), 4);
  EXPECT_EQ(s, "k=42");

  // A string of 128 characters or more is used at its size as the buffer.
  std::string big(300, 'q');
  // The formatted length, not the old size, decides the final size: 5.
  EXPECT_EQ(string_sprintf(big, "%s", "short"), 5);
  EXPECT_EQ(big, "short");

  std::string const t300(300, 'a');
  std::string grown;
  // The returned 301 counts the appended "!" as well as the 300 characters.
  EXPECT_EQ(string_sprintf(grown, "%s!", t300.c_str()), 301);
  EXPECT_EQ(grown, t300 + "!");
  EXPECT_EQ(string_sprintf("%s", t300.c_str()), t300);
  EXPECT_EQ(string_sprintf("%s_%s", "uuid", "20240131_235959"), "uuid_20240131_235959");
}

namespace {

int append_formatted(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int append_formatted(std::string& out, const char* format, ...)
{
  va_list ap;
  va_start(ap, format);
  // The final true selects append mode. The returned length covers the whole string, so with the
  // prefix "prefix:" it is 7 + 2 = 9.
  int const n = string_vsprintf(out, format, ap, true);
  va_end(ap);
  return n;
}

}  // namespace

TEST(StringSprintf, AppendKeepsThePrefix)
{
  std::string s = "prefix:";
  EXPECT_EQ(append_formatted(s, "%d", 12), 9);
  EXPECT_EQ(s, "prefix:12");
  std::string const t500(500, 'b');
  EXPECT_EQ(append_formatted(s, "%s", t500.c_str()), 509);
  EXPECT_EQ(s, "prefix:12" + t500);
}

// In the C locale a character outside ASCII cannot be converted: the C
// formatter fails with a negative result.
TEST(StringSprintf, FormatErrorEmptiesOrRestores)
{
  wint_t const euro = 0x20AC;
  std::string s = "was here";
  EXPECT_LT(string_sprintf(s, "%lc", euro), 0);
  // On failure the replaced string is left empty, with no more capacity than a newly made string.
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.capacity(), std::string().capacity());

  std::string kept = "prefix";
  EXPECT_LT(append_formatted(kept, "x%lc", euro), 0);
  // In append mode a failure restores the string to its prefix and drops the partly written "x".
  EXPECT_EQ(kept, "prefix");

  EXPECT_EQ(string_sprintf("%lc", euro), "");

  snprintf_t<32> f;
  EXPECT_LT(f.set("%lc", euro), 0);
  // A failed set keeps the negative result as the length.
  EXPECT_LT(f.length(), 0);
}
