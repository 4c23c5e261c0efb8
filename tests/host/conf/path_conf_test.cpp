#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <type_traits>
#include <utility>

#include "host/conf/path_conf.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using test_support::Scoped_Env;

namespace {

// Its own root, a component, and a cleared umask so modes can be checked.
class PathConf : public ::testing::Test {
protected:
  void SetUp() override { old_mask_ = ::umask(0); }
  void TearDown() override { ::umask(old_mask_); }

  static bool is_dir(const std::string& path, mode_t* mode = nullptr)
  {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return false;
    if (mode != nullptr)
      *mode = st.st_mode & 07777;
    return true;
  }

  static bool exists(const std::string& path)
  {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  test_support::Temp_Dir tmp_;
  Scoped_Env root_{"VANTREL3_ROOT", tmp_.path()};
  Scoped_Env component_{"COMPONENT", "agent"};
  mode_t old_mask_ = 0;
};

}  // namespace

TEST_F(PathConf, BuildsTheMappedPathAndCreatesItsDirectory)
{
  Path_Conf conf("/var/opt/kelvora/vantrel3/$COMPONENT", "hadoop", true, "krb5.conf", 0750);
  std::string const dir = tmp_ / "var/opt/kelvora/vantrel3/agent/hadoop";
  EXPECT_EQ(conf.str(), dir + "/krb5.conf");
  mode_t mode = 0;
  ASSERT_TRUE(is_dir(dir, &mode));
  EXPECT_EQ(mode, 0750u);
  EXPECT_FALSE(exists(conf.str())) << "the file itself is not made";

  Path_Conf work("/var/opt/kelvora/vantrel3/$COMPONENT", true, nullptr, 0750);
  EXPECT_EQ(work.str(), tmp_ / "var/opt/kelvora/vantrel3/agent");
  work.append("hadoop").append("/uuid-1");
  EXPECT_EQ(work.str(), tmp_ / "var/opt/kelvora/vantrel3/agent/hadoop/uuid-1");
}

TEST_F(PathConf, WithoutTheCreateFlagNothingIsMade)
{
  Path_Conf svc("/etc/opt/kelvora/vantrel3/$COMPONENT/servant", "hadoop", false, "svc.conf", 0750);
  EXPECT_EQ(svc.str(), tmp_ / "etc/opt/kelvora/vantrel3/agent/servant/hadoop/svc.conf");
  EXPECT_FALSE(exists(tmp_ / "etc"));

  Path_Conf conf_dir("/etc/opt/kelvora/vantrel3/$COMPONENT/servant", "hadoop", false, "", 0750);
  conf_dir.append("conf");
  EXPECT_EQ(conf_dir.str(), tmp_ / "etc/opt/kelvora/vantrel3/agent/servant/hadoop/conf");
}

TEST_F(PathConf, SubdirectoryAndFileAreTakenLiterally)
{
  std::string const uuid = "$COMPONENT";
  Path_Conf conf("/var/opt/kelvora/vantrel3/$COMPONENT/hadoop", uuid, false, "$HOME", 0750);
  EXPECT_EQ(conf.str(), tmp_ / "var/opt/kelvora/vantrel3/agent/hadoop/$COMPONENT/$HOME");
}

TEST_F(PathConf, AFailedCreationIsLoggedAndThePathStillBuilt)
{
  std::ofstream(tmp_ / "var") << "a file where a directory should be";
  test_support::Log_Capture log;
  Path_Conf conf("/var/opt/kelvora/vantrel3/$COMPONENT", true, "krb5.conf", 0750);
  EXPECT_EQ(conf.str(), tmp_ / "var/opt/kelvora/vantrel3/agent/krb5.conf");
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to create directory '" + tmp_ / "var/opt/kelvora/vantrel3/agent'"));
}

TEST_F(PathConf, StrHandsOutThePathByMoveOrReference)
{
  Path_Conf conf("/var/cache/kelvora/vantrel3", false, "x", 0755);
  static_assert(std::is_same<decltype(std::move(conf).str()), std::string&&>::value, "");
  static_assert(std::is_same<decltype(conf.str()), std::string&>::value, "");
  static_assert(std::is_same<decltype(std::as_const(conf).str()), const std::string&>::value, "");
  std::string const moved = Path_Conf("/var/cache/kelvora/vantrel3", false, "y", 0755).str();
  EXPECT_EQ(moved, tmp_ / "var/cache/kelvora/vantrel3/y");
  EXPECT_STREQ(conf.c_str(), (tmp_ / "var/cache/kelvora/vantrel3/x").c_str());
}
