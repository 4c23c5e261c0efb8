/*
 * Checks that path_normalize rewrites a path in place and returns its new length. It collapses
 * repeated separators, drops "." components and resolves ".." against the preceding name. A
 * relative path keeps the leading ".." it cannot resolve, and a path reduced to nothing becomes
 * ".". An absolute path that would climb above the root fails with EINVAL and is left as given.
 * The buffer form takes any separator character.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/util/path_normalize.h"
#include "lumo/path_normalize.h"

TEST(PathNormalize, CollapsesSeparatorsDotsAndDotDots)
{
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
    {"/", "/"},
    {"//", "/"},
    {"/a//b/./c/", "/a/b/c"},
    {"/user/a/../b", "/user/b"},
    {"/a/..", "/"},
    {"/./.", "/"},
    {"/a/b/../../c", "/c"},
    {"/.../x", "/.../x"},  // three dots are a name
    {"/a/.b/..c", "/a/.b/..c"},
    {"a/../b", "b"},
    {"a/..", "."},
    {".", "."},
    {"./a/", "a"},
    {"..", ".."},
    {"../a/../b", "../b"},  // a relative path keeps what it cannot resolve
    {"a/../../b", "../b"},
    {"../../x", "../../x"},
  };
  for (const auto& c : cases) {
    std::string path = c.in;
    int const n = path_normalize(path, '/');
    // The return value is the new length, for example "/a//b/./c/" becomes "/a/b/c" and returns 6.
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.out))) << c.in;
    EXPECT_EQ(path, c.out) << c.in;
  }
}

TEST(PathNormalize, RefusesToClimbAboveTheRootAndLeavesThePathAlone)
{
  // In "//a/./../../b", the first ".." cancels "a" and the second would climb above the root.
  for (const char* in : {"/..", "/../a", "/a/../..", "//a/./../../b"}) {
    std::string path = in;
    errno = 0;
    EXPECT_LT(path_normalize(path, '/'), 0) << in;
    EXPECT_EQ(errno, EINVAL) << in;
    EXPECT_EQ(path, in);
  }
}

TEST(PathNormalize, InPlaceFormTerminatesTheShorterTextAndHonoursTheSeparator)
{
  char buf[] = "\\a\\\\b\\.\\";
  // "\a\\b\.\" with a backslash separator becomes "\a\b", length 4, and is terminated at the new
  // end.
  int const n = path_normalize(buf, std::strlen(buf), '\\');
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(buf, "\\a\\b");

  std::string empty;
  EXPECT_EQ(path_normalize(empty, '/'), 0);
  EXPECT_EQ(empty, "");
  // A null buffer fails with a negative result.
  EXPECT_LT(path_normalize(nullptr, 3, '/'), 0);
}
