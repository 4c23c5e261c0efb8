/*
 * Tests the LUMO_CHECK_* macros. When its condition fails, each macro logs one emergency line
 * naming the source file, the argument's spelling, its value and the failed bound. It then returns
 * the given value from the enclosing function. Each small helper wraps one macro, and Log_Capture
 * collects the lines so the tests can match their exact wording. A passing check logs nothing and
 * falls through to the code after it.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "lumo/check.h"
#include "tests/support/log_capture.h"

namespace {

int positive_size(std::size_t size)
{
  // This fails when size is not greater than 0, returning -1. The log shows the negated
  // comparison, "size(0) <= 0".
  LUMO_CHECK_GREATER(size, 0, -1);
  return 0;
}

int enough_workers(int n_worker_threads)
{
  LUMO_CHECK_NOT_LESS(n_worker_threads, 1, -1);
  return 0;
}

bool non_null(const int* fs_)
{
  // The message uses the argument exactly as spelled, so it reads "fs_ is NULL".
  LUMO_CHECK_NOT_NULL(fs_, false);
  return true;
}

const char* non_empty_text(const char* params)
{
  // Both a null pointer and an empty string fail this check.
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(params, nullptr);
  return params;
}

void non_empty_list(const std::vector<int>& names, bool& reached)
{
  // No return value is given, so on failure the macro leaves this void function before reached is
  // set.
  LUMO_CHECK_NOT_EMPTY(names);
  reached = true;
}

}  // namespace

TEST(InternalChecks, ComparisonShowsValueAndBound)
{
  test_support::Log_Capture log;
  EXPECT_EQ(positive_size(0), -1);
  EXPECT_EQ(enough_workers(0), -1);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].priority, LM_EMERGENCY);
  EXPECT_NE(lines[0].text.find("Unexpected error in "), std::string::npos);
  EXPECT_NE(lines[0].text.find("check_test.cpp:"), std::string::npos);
  EXPECT_NE(lines[0].text.find(", size(0) <= 0:\n"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[1].text.find(", n_worker_threads(0) < 1:\n"), std::string::npos) << lines[1].text;
  EXPECT_EQ(positive_size(3), 0);
  // The count is still two, because the passing call added no line.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(InternalChecks, PointerTextAndEmptinessForms)
{
  test_support::Log_Capture log;
  EXPECT_FALSE(non_null(nullptr));
  EXPECT_EQ(non_empty_text(""), nullptr);
  EXPECT_EQ(non_empty_text(nullptr), nullptr);
  bool reached = false;
  non_empty_list({}, reached);
  EXPECT_FALSE(reached);
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", fs_ is NULL:\n"));
  // The empty string and the null pointer produce the same message, hence a count of 2.
  EXPECT_EQ(log.count(", params is NULL or \"\":\n"), 2u);
  EXPECT_TRUE(log.contains(", names is empty:\n"));
  int x = 1;
  EXPECT_TRUE(non_null(&x));
  EXPECT_STREQ(non_empty_text("a"), "a");
  non_empty_list({1}, reached);
  EXPECT_TRUE(reached);
}

TEST(InternalChecks, CheckKeepsErrno)
{
  test_support::Log_Capture log;
  // The failing check writes a log line, and errno must still hold the caller's value afterwards.
  errno = 34;
  EXPECT_FALSE(non_null(nullptr));
  EXPECT_EQ(errno, 34);
}
