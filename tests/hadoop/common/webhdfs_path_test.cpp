// HDFS paths on their way into WebHDFS URLs.

#include <gtest/gtest.h>

#include <string>

#include "hadoop/common/webhdfs_path.h"

namespace {

TEST(WebHDFS_Path, ComponentsAreEncodedAndSlashesKept)
{
  // Each path component is percent-encoded on its own. The slashes between components, empty
  // components and a trailing slash are kept, and a missing leading slash is added. Query and
  // fragment characters, a literal percent sign and bytes outside ASCII are all encoded, so a path
  // such as /x?op=DELETE stays a path. Names that merely contain dots pass unchanged.
  struct Case {
    std::string path;
    std::string uri;
  } const cases[] = {
    {"/user/a", "/webhdfs/v1/user/a"},
    {"user/a", "/webhdfs/v1/user/a"},
    {"/", "/webhdfs/v1/"},
    {"//a//b/", "/webhdfs/v1/a//b/"},
    {"/a b/c+d", "/webhdfs/v1/a%20b/c%2Bd"},
    {"/x?op=DELETE&recursive=true", "/webhdfs/v1/x%3Fop%3DDELETE%26recursive%3Dtrue"},
    {"/f#frag/%41;p", "/webhdfs/v1/f%23frag/%2541%3Bp"},
    {"/..b/.c/d..", "/webhdfs/v1/..b/.c/d.."},
    {"/\xC3\xA9t\xC3\xA9", "/webhdfs/v1/%C3%A9t%C3%A9"},
    {"/a-b_c~d.e", "/webhdfs/v1/a-b_c~d.e"},
  };
  for (const Case& c : cases) {
    std::string uri;
    ASSERT_TRUE(webhdfs_uri(c.path, uri)) << c.path;
    EXPECT_EQ(uri, c.uri) << c.path;
  }
}

TEST(WebHDFS_Path, PathsHdfsCannotHoldAreRefused)
{
  // Refused inputs are an empty path, a path holding CR, LF or NUL, and any path with a component
  // that is exactly . or .., whether bare, leading, inside or trailing.
  for (const std::string& bad : {std::string(), std::string("/a\rb"), std::string("/a\nb"), std::string("/a\0b", 4),
                                 std::string("."), std::string(".."), std::string("/.."), std::string("/a/./b"),
                                 std::string("/a/../../jmx"), std::string("/a/.")}) {
    // The output is preset so the test can check that a refused path leaves it untouched.
    std::string uri = "untouched";
    EXPECT_FALSE(is_acceptable_hdfs_path(bad)) << bad;
    EXPECT_FALSE(webhdfs_uri(bad, uri)) << bad;
    EXPECT_EQ(uri, "untouched");
  }
  // Snapshot names are only held to being non-empty and free of line breaks and NUL, so slashes,
  // dots and URL metacharacters pass.
  EXPECT_TRUE(is_acceptable_snapshot_name("s?1&#%/."));
  for (const std::string& bad : {std::string(), std::string("s\r"), std::string("s\n"), std::string("s\0x", 3)})
    EXPECT_FALSE(is_acceptable_snapshot_name(bad));
}

}  // namespace
