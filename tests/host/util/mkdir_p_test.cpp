/*
 * Checks that mkdir_p makes each missing directory of a path with the given mode, parents first,
 * and reports each one it made through a callback. An existing directory counts as success and
 * keeps its mode. A file in the way fails with ENOTDIR, and an empty or null path fails with
 * EINVAL. The fixture clears the umask for each test and restores it afterwards, and gives each
 * test a scratch directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "host/util/mkdir_p.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs with a cleared umask so the modes asked for are the modes made.
class MkdirP : public ::testing::Test {
protected:
  void SetUp() override { old_mask_ = ::umask(0); }
  void TearDown() override { ::umask(old_mask_); }

  static mode_t mode_of(const std::string& path)
  {
    struct stat st;
    // Keeps the permission and special bits; a path that cannot be stat'ed gives 0, which never
    // matches an expected mode.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  test_support::Temp_Dir tmp_;
  mode_t old_mask_ = 0;
};

}  // namespace

TEST_F(MkdirP, CreatesMissingParentsWithTheModeParentsFirst)
{
  std::vector<std::string> created;
  // Doubled and trailing separators test that components are split correctly.
  std::string const leaf = tmp_ / "a/b//c/";
  ASSERT_EQ(mkdir_p(leaf, 0750, [&](const char* dir) { created.push_back(dir); }), 0);
  // Each reported path is the text as given up to that component, so the double separator stays
  // and the trailing one is dropped.
  EXPECT_EQ(created, (std::vector<std::string>{tmp_ / "a", tmp_ / "a/b", tmp_ / "a/b//c"}));
  EXPECT_EQ(mode_of(tmp_ / "a"), 0750u);
  EXPECT_EQ(mode_of(tmp_ / "a/b/c"), 0750u);

  created.clear();
  EXPECT_EQ(mkdir_p(tmp_ / "a/b/c", 0700, [&](const char* dir) { created.push_back(dir); }), 0);
  EXPECT_TRUE(created.empty()) << "an existing directory is success, nothing made";
  EXPECT_EQ(mode_of(tmp_ / "a/b/c"), 0750u) << "an existing directory keeps its mode";

  // The callback argument can be left out.
  EXPECT_EQ(mkdir_p(tmp_ / "a/d", 0755), 0);
  EXPECT_EQ(mode_of(tmp_ / "a/d"), 0755u);
}

TEST_F(MkdirP, FailsOnAFileInTheWayAndOnAnEmptyPath)
{
  std::ofstream(tmp_ / "file") << "x";
  // errno is cleared first so the check sees only what mkdir_p set.
  errno = 0;
  EXPECT_EQ(mkdir_p(tmp_ / "file", 0750), -1);
  EXPECT_EQ(errno, ENOTDIR);
  errno = 0;
  // A file in the middle of the path also fails with ENOTDIR.
  EXPECT_EQ(mkdir_p(tmp_ / "file/below", 0750), -1);
  EXPECT_EQ(errno, ENOTDIR);
  errno = 0;
  EXPECT_EQ(mkdir_p("", 0750), -1);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(mkdir_p(static_cast<const char*>(nullptr), 0750), -1);
  EXPECT_EQ(errno, EINVAL);
}
