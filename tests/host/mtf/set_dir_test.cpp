// The set directory inside a storage pool: whatever uri prefix a request
// carries, the writer and the reader stay inside the pool.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/mtf/set_dir.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Set_Dir, PrefixStaysInsideThePool)
{
  test_support::Temp_Dir tmp;
  std::string pool = tmp / "pool";
  ASSERT_EQ(::mkdir(pool.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((tmp / "outside").c_str(), 0755), 0);

  const std::string nul(1, '\0');
  struct Case {
    std::string prefix;
    bool ok;
  };
  const Case cases[] = {
      {"host/res/act", true},
      {"/host//res/", true},
      {"", true},
      {"..", false},
      {"host/../..", false},
      {"./host", false},
      // A NUL ends the name the system sees: "..\0" would be "..".
      {".." + nul + "/outside", false},
      {"host/." + nul + "x", false},
      {"ho" + nul + "st", false},
  };
  for (const Case& c : cases) {
    MTF::Set_Dir dir;
    bool opened = dir.open(pool, c.prefix, true);
    EXPECT_EQ(opened, c.ok) << c.prefix.size() << " bytes: " << c.prefix;
    if (opened) {
      EXPECT_EQ(dir.path().compare(0, pool.size(), pool), 0) << dir.path();
      int fd = dir.create_file("probe");
      EXPECT_GE(fd, 0);
      if (fd >= 0)
        ::close(fd);
    }
  }
  EXPECT_EQ(::access((tmp / "outside/probe").c_str(), F_OK), -1);
  EXPECT_EQ(::access((tmp / "probe").c_str(), F_OK), -1);
  EXPECT_EQ(::access((pool + "/host/res/act/probe").c_str(), F_OK), 0);
}

}  // namespace
