/*
 * Tests natoi, which parses a decimal integer of type T from a bounded character range. The number
 * may start with a + or - sign, and no white space is skipped. natoi sets errno to 0, ERANGE or
 * EINVAL and can report where parsing stopped. The pointer-and-end, pointer-and-length and
 * iterator forms must agree on every case. Only the characters inside the bounds are read.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "lumo/natoi.h"

namespace {

template <typename T>
struct Case {
  const char* text;
  T value;
  int err;
  // This is the offset where parsing stopped, as returned through the end argument.
  std::size_t end;  // offset of the end position
};

template <typename T>
void check_pointer_forms(const Case<T>& c)
{
  std::size_t const n = std::strlen(c.text);
  const char* end = nullptr;
  // errno starts at -1 so the test proves natoi also sets it on success, not only on error.
  errno = -1;
  EXPECT_EQ(natoi<T>(c.text, c.text + n, &end), c.value) << c.text;
  EXPECT_EQ(errno, c.err) << c.text;
  EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.end) << c.text;
  errno = -1;
  EXPECT_EQ(natoi<T>(c.text, n), c.value) << c.text;
  EXPECT_EQ(errno, c.err) << c.text;
}

template <typename T>
void check_iterator_form(const Case<T>& c)
{
  std::string const s = c.text;
  std::string::const_iterator end;
  errno = -1;
  EXPECT_EQ(natoi<T>(s.cbegin(), s.cend(), &end), c.value) << c.text;
  EXPECT_EQ(errno, c.err) << c.text;
  EXPECT_EQ(static_cast<std::size_t>(end - s.cbegin()), c.end) << c.text;
}

}  // namespace

TEST(Natoi, IntLimitsAndErrors)
{
  // On overflow and on underflow alike, the value is the type's maximum, and the end stops before
  // the digit that would overflow. A lone sign is EINVAL, with the end just after the sign.
  Case<int> const cases[] = {
    {"2147483647", INT_MAX, 0, 10},
    {"-2147483648", INT_MIN, 0, 11},
    {"2147483648", INT_MAX, ERANGE, 9},    // stops at the digit that would overflow
    {"-2147483649", INT_MAX, ERANGE, 10},  // underflow answers the maximum too
    {"99999999999", INT_MAX, ERANGE, 9},
    {"+17", 17, 0, 3},
    {"-0", 0, 0, 2},
    {"0042", 42, 0, 4},
    {"+", 0, EINVAL, 1},
    {"-", 0, EINVAL, 1},
    {"", 0, EINVAL, 0},
    {" 1", 0, EINVAL, 0},  // no white space is skipped
    {"x1", 0, EINVAL, 0},
    {"+-1", 0, EINVAL, 1},
  };
  for (const auto& c : cases)
    check_pointer_forms(c);
}

TEST(Natoi, OtherWidthsAndSignedness)
{
  Case<short> const shorts[] = {
    {"32767", SHRT_MAX, 0, 5}, {"-32768", SHRT_MIN, 0, 6}, {"32768", SHRT_MAX, ERANGE, 4},
    {"-32769", SHRT_MAX, ERANGE, 5}};
  for (const auto& c : shorts)
    check_pointer_forms(c);

  Case<long> const longs[] = {
    {"9223372036854775807", LONG_MAX, 0, 19},
    {"-9223372036854775808", LONG_MIN, 0, 20},
    {"9223372036854775808", LONG_MAX, ERANGE, 18},
    {"12abc", 12, 0, 2},
    {"", 0, EINVAL, 0}};
  for (const auto& c : longs) {
    check_pointer_forms(c);
    check_iterator_form(c);
  }

  // For unsigned types a minus sign is EINVAL with the end at 0, while a plus sign is accepted.
  Case<unsigned long> const ulongs[] = {
    {"18446744073709551615", ULONG_MAX, 0, 20},
    {"18446744073709551616", ULONG_MAX, ERANGE, 19},
    {"-1", 0, EINVAL, 0},
    {"+5", 5, 0, 2}};
  for (const auto& c : ulongs)
    check_pointer_forms(c);

  // Parsing stops at the first non-digit without an error, as "8020/" shows by ending at 4.
  Case<unsigned short> const ports[] = {
    {"65535", 65535, 0, 5}, {"65536", 65535, ERANGE, 4}, {"-1", 0, EINVAL, 0},
    {"8020/", 8020, 0, 4}};
  for (const auto& c : ports)
    check_iterator_form(c);
}

TEST(Natoi, BoundsAndNullText)
{
  // Only the given characters count, NUL or not after them.
  const char* text = "123456";
  const char* end = nullptr;
  EXPECT_EQ(natoi<int>(text, text + 3, &end), 123);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(end, text + 3);
  // A length of 0 is EINVAL, the same as an empty string.
  EXPECT_EQ(natoi<int>(text, 0), 0);
  EXPECT_EQ(errno, EINVAL);

  // Null text gives 0 with EINVAL in every form, and the end is set to the null pointer that was
  // given.
  EXPECT_EQ(natoi<int>(nullptr, 5), 0);
  EXPECT_EQ(errno, EINVAL);
  const char* none = nullptr;
  EXPECT_EQ(natoi<long>(none, none, &end), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(end, nullptr);
  // No end position wanted.
  EXPECT_EQ(natoi<long>(text, text + 6), 123456);
}
