/*
 * Tests three file helpers and a URI parser. uuid_c_str makes 32 lowercase hex digits that differ
 * on every call. Private_Temp_Dir creates a 0700 directory from a prefix, gives paths inside it,
 * and on destruction removes the directory with its files. Its create_flags make ACE_ofstream
 * refuse to open an existing file or a symbolic link. URI_Parser parses a location so that
 * path(true) gives its path with escapes decoded.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "host/util/ace_ofstream.h"
#include "host/util/private_temp_dir.h"
#include "host/util/uri.h"
#include "host/util/uuid.h"
#include "tests/support/temp_dir.h"

namespace {

unsigned mode_of(const std::string& path)
{
  struct stat st;
  // lstat reads a symbolic link's own mode, not its target's.
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(Uuid, ThirtyTwoHexDigitsEachTimeNew)
{
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    // 32 digits plus the terminator.
    char buf[33];
    ASSERT_TRUE(uuid_c_str(buf));
    std::string const s(buf);
    EXPECT_EQ(s.size(), 32u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
    seen.insert(s);
  }
  // 16 distinct values from 16 calls.
  EXPECT_EQ(seen.size(), 16u);
}

TEST(PrivateTempDir, PrivateExclusiveAndRemoved)
{
  test_support::Temp_Dir base;
  std::string dir_path, file_path;
  {
    Private_Temp_Dir dir;
    ASSERT_TRUE(dir.create(base / "sql-"));
    dir_path = dir.path();
    EXPECT_EQ(mode_of(dir_path), 0700u);
    file_path = dir.file_path("a.sql");
    ACE_ofstream out(4);
    ASSERT_EQ(out.open(file_path.c_str(), Private_Temp_Dir::create_flags(), 0600, false), 0);
    out << "MSCK REPAIR TABLE `a`.`b`;" << '\n';
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(out.close(), 0);
    EXPECT_EQ(mode_of(file_path), 0600u);
    std::ifstream in(file_path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "MSCK REPAIR TABLE `a`.`b`;");

    // Exclusive: an existing file or a planted link is never opened.
    ACE_ofstream again;
    EXPECT_EQ(again.open(file_path.c_str(), Private_Temp_Dir::create_flags(), 0600, false), -1);
    std::string const link = dir.file_path("link.sql");
    ASSERT_EQ(::symlink((base / "target").c_str(), link.c_str()), 0);
    EXPECT_EQ(again.open(link.c_str(), Private_Temp_Dir::create_flags(), 0600, false), -1);
    // The link's target was never created through the link.
    EXPECT_NE(::access((base / "target").c_str(), F_OK), 0);
  }
  EXPECT_NE(::access(file_path.c_str(), F_OK), 0);
  EXPECT_NE(::access(dir_path.c_str(), F_OK), 0);
}

TEST(URI, PathOfLocations)
{
  struct Case {
    const char* text;
    bool ok;
    const char* path;
  };
  const Case cases[] = {
    {"hdfs://cluster1/warehouse/sales.db", true, "/warehouse/sales.db"},
    {"hdfs://nn:8020/a%20b/c?x=1#f", true, "/a b/c"},
    {"file:/tmp/x", true, "/tmp/x"},
    {"hdfs://cluster1", true, ""},
    {"not a uri", false, ""},
    {"/warehouse/sales.db", false, ""},
    {"hdfs://n/a%2", false, ""},
    {"hdfs://n/a%00b", false, ""},
    {"1hdfs://n/a", false, ""},
    {"", false, ""},
  };
  for (const Case& c : cases) {
    URI uri;
    // For example, "%20" decodes to a space and the query and fragment are dropped, while an
    // incomplete "%2", an encoded NUL, a scheme that begins with a digit, or text without a scheme
    // fail to parse.
    EXPECT_EQ(URI_Parser::parse(c.text, uri), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(uri.path(true), c.path) << c.text;
    }
  }
}

}  // namespace
