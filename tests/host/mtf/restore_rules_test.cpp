// What the reader guarantees while restoring: the selection, target paths
// kept under the target location, one converter call at a time, giving up
// only non-directories in the way, no look-ups inside directories it made,
// and its summary before and after.

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "host/mtf/fs/chain_path_converter.h"
#include "host/mtf/fs/path_converters.h"
#include "host/mtf/restore_channel.h"
#include "testing/localfs/tree_tools.h"
#include "tests/host/mtf/set_test_env.h"
#include "tests/support/log_capture.h"

namespace {

using set_test::Backup_Options;
using set_test::Restore_Options;
using set_test::Set_Test_Env;

void make_small_tree(const Set_Test_Env& env)
{
  ASSERT_EQ(::mkdir((env.src + "/d1").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((env.src + "/d1/sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((env.src + "/d2").c_str(), 0755), 0);
  ASSERT_TRUE(localfs::write_file(env.src + "/top", 10, 1));
  ASSERT_TRUE(localfs::write_file(env.src + "/d1/a", 20, 2));
  ASSERT_TRUE(localfs::write_file(env.src + "/d1/sub/b", 30, 3));
  ASSERT_TRUE(localfs::write_file(env.src + "/d2/c", 40, 4));
  ASSERT_TRUE(localfs::write_file(env.src + "/d2/c2", 50, 5));
}

json_spirit::Value entry(const char* key, const std::string& path)
{
  json_spirit::Object o;
  o[key] = path;
  return o;
}

TEST(Restore_Rules, SelectionTakesFilesAndWholeDirectories)
{
  Set_Test_Env env;
  make_small_tree(env);
  // Only a file of d2 is selected: the directory made for it is still the
  // backed-up one, once its contents are in.
  ASSERT_EQ(::chmod((env.src + "/d2").c_str(), 0710), 0);
  struct timeval d2_time[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimes((env.src + "/d2").c_str(), d2_time), 0);
  Backup_Options bo;
  bo.channels = 3;
  ASSERT_TRUE(env.backup({env.src}, bo).ok);

  json_spirit::Array select;
  select.push_back(entry("dir", env.src + "/d1/"));
  select.push_back(entry("file", env.src + "/d2/c"));
  Restore_Options ro;
  ro.channels = 3;
  ro.concurrent = 2;
  ro.select = &select;
  std::uint64_t size = 0;
  ASSERT_TRUE(env.restore(env.dst, new localfs::Local_Restore_Callback_Factory,
                          MTF::Event_Handler_var(new set_test::Recording_Handler), ro, &size));
  auto tree = localfs::describe_tree(env.dst + env.src, false);
  EXPECT_EQ(tree.count("d1/a"), 1u);
  EXPECT_EQ(tree.count("d1/sub/b"), 1u);
  EXPECT_EQ(tree.count("d2/c"), 1u);
  EXPECT_EQ(tree.count("d2/c2"), 0u);
  EXPECT_EQ(tree.count("top"), 0u);
  // The summary counts what the selection takes.
  EXPECT_EQ(size, 20u + 30u + 40u);
  struct stat d2;
  ASSERT_EQ(::stat((env.dst + env.src + "/d2").c_str(), &d2), 0);
  EXPECT_EQ(d2.st_mode & 07777, 0710u);
  EXPECT_EQ(d2.st_mtime, 1600000000);
}

TEST(Restore_Rules, MalformedSelectionIsRefused)
{
  Set_Test_Env env;
  make_small_tree(env);
  ASSERT_TRUE(env.backup({env.src}).ok);
  const json_spirit::Value bad[] = {json_spirit::Value(env.src), entry("table", "t"),
                                    entry("file", "")};
  for (const json_spirit::Value& v : bad) {
    json_spirit::Array select(1, v);
    Restore_Options ro;
    ro.select = &select;
    test_support::Log_Capture log;
    EXPECT_FALSE(env.restore(env.dst, ro));
    EXPECT_TRUE(log.contains(LM_ERROR, "Invalid restore selection element 0")) << log.text();
  }
  EXPECT_TRUE(localfs::describe_tree(env.dst, false).empty());
}

// A set whose paths climb with ".." (as a crafted set would) restores
// nothing outside the target; neither does a converter that climbs.
TEST(Restore_Rules, TargetPathsStayUnderTheTargetLocation)
{
  Set_Test_Env env;
  make_small_tree(env);
  ASSERT_TRUE(env.backup({env.src + "/d1/../d2"}).ok);
  {
    test_support::Log_Capture log;
    EXPECT_FALSE(env.restore(env.dst));
    EXPECT_TRUE(log.contains(LM_ERROR, "Refused to restore '" + env.src + "/d1/../d2'")) << log.text();
    EXPECT_TRUE(localfs::describe_tree(env.dst, false).empty());
  }

  Set_Test_Env env2;
  make_small_tree(env2);
  ASSERT_TRUE(env2.backup({env2.src + "/top"}).ok);
  MTF_FS::Transform_Map_Type climb;
  climb[env2.src] = "/../../escaped";
  Restore_Options ro;
  ro.converter = MTF_FS::create_transform_path_converter(env2.dst, climb, true, MTF_FS::IPath_Converter_var());
  test_support::Log_Capture log;
  EXPECT_FALSE(env2.restore(env2.dst, ro));
  EXPECT_TRUE(log.contains(LM_ERROR, "it leaves the target location")) << log.text();
  EXPECT_NE(::access((env2.tmp / "escaped").c_str(), F_OK), 0);

  // The system sees a path up to its first NUL: a location holding one
  // would send every entry to the part before it.
  std::string cut = env2.dst + "/in";
  test_support::Log_Capture nul_log;
  EXPECT_FALSE(env2.restore(cut + std::string(1, '\0') + "/x"));
  EXPECT_TRUE(nul_log.contains(LM_ERROR, "Refused target location")) << nul_log.text();
  EXPECT_NE(::access(cut.c_str(), F_OK), 0);
}

// Counts how many threads are inside convert at once.
class Counting_Converter : public MTF_FS::Chain_Path_Converter<Counting_Converter> {
public:
  Counting_Converter() : Chain_Path_Converter(MTF_FS::IPath_Converter_var()) {}

  MTF::Error_Code convert_i(std::string&, std::int64_t, bool) const
  {
    int now = ++inside_;
    int seen = max_inside_.load();
    while (now > seen && !max_inside_.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    ++calls_;
    --inside_;
    return MTF::E_OK;
  }

  mutable std::atomic<int> inside_{0};
  mutable std::atomic<int> max_inside_{0};
  mutable std::atomic<int> calls_{0};
};

TEST(Restore_Rules, ConverterIsCalledFromOneThreadAtATime)
{
  Set_Test_Env env;
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(localfs::write_file(env.src + "/f" + std::to_string(i), 100, i));
  Backup_Options bo;
  bo.channels = 4;
  ASSERT_TRUE(env.backup({env.src}, bo).ok);
  auto* counting = new Counting_Converter;
  Restore_Options ro;
  ro.channels = 4;
  ro.concurrent = 4;
  ro.converter = MTF_FS::IPath_Converter_var(counting);
  ASSERT_TRUE(env.restore(env.dst, ro));
  // 60 files and the source directory, the directory twice (its times).
  EXPECT_EQ(counting->calls_.load(), 62);
  EXPECT_EQ(counting->max_inside_.load(), 1);
}

// Another run takes a file's name between this run's decision and its
// move: the converter's second answer decides as for any taken name.
class Racing_Converter : public MTF_FS::Chain_Path_Converter<Racing_Converter> {
public:
  enum Second { SKIP, REPLACE, BESIDE };

  explicit Racing_Converter(Second second) : Chain_Path_Converter(MTF_FS::IPath_Converter_var()), second_(second)
  {
  }

  MTF::Error_Code convert_i(std::string& path, std::int64_t, bool isdir) const
  {
    if (isdir)
      return MTF::E_OK;
    if (asked_.insert(path).second) {
      // The other run completes its copy while this one writes.
      localfs::write_file(path, 33, 77);
      return MTF::E_OK;
    }
    if (second_ == BESIDE)
      path += "_beside";
    return second_ == SKIP ? MTF::E_SKIP : MTF::E_OK;
  }

private:
  Second second_;
  mutable std::set<std::string> asked_;
};

TEST(Restore_Rules, ANameTakenDuringTheWriteIsDecidedAgain)
{
  struct Case {
    Racing_Converter::Second second;
    bool ours_at_name;   // the name holds the restored file, not the other's
    bool ours_beside;    // the restored file stands at "<name>_beside"
  } const cases[] = {
      {Racing_Converter::SKIP, false, false},
      {Racing_Converter::REPLACE, true, false},
      {Racing_Converter::BESIDE, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.second));
    Set_Test_Env env;
    ASSERT_TRUE(localfs::write_file(env.src + "/f", 5000, 1));
    ASSERT_TRUE(localfs::write_file(env.dst + "/theirs", 33, 77));
    ASSERT_TRUE(env.backup({env.src}).ok);
    Restore_Options ro;
    ro.converter = MTF_FS::IPath_Converter_var(new Racing_Converter(c.second));
    ASSERT_TRUE(env.restore(env.dst, ro));
    auto const source = localfs::describe_tree(env.src, false);
    auto const theirs = localfs::describe_tree(env.dst, false).at("theirs");
    std::map<std::string, std::string> expected{{"f", c.ours_at_name ? source.at("f") : theirs}};
    if (c.ours_beside)
      expected["f_beside"] = source.at("f");
    EXPECT_EQ(localfs::describe_tree(env.dst + env.src, false), expected);
  }
}

TEST(Restore_Rules, SkippedEntriesAreNotRestored)
{
  Set_Test_Env env;
  make_small_tree(env);
  // '~' never appears in a temporary directory's name.
  ASSERT_EQ(::mkdir((env.src + "/sk~ip").c_str(), 0755), 0);
  ASSERT_TRUE(localfs::write_file(env.src + "/sk~ip/x", 10, 1));
  ASSERT_TRUE(env.backup({env.src}).ok);
  Restore_Options ro;
  ro.converter = MTF_FS::create_skip_invalid_path_converter({'~'}, MTF_FS::IPath_Converter_var());
  ASSERT_TRUE(env.restore(env.dst, ro));
  auto tree = localfs::describe_tree(env.dst + env.src, false);
  EXPECT_EQ(tree.count("d1/a"), 1u);
  EXPECT_EQ(tree.count("sk~ip"), 0u);
  EXPECT_EQ(tree.count("sk~ip/x"), 0u);
}

// Only a non-directory in the way is given up: one where a directory goes
// is removed, one where a file goes is set aside and given up once the
// complete file bears its name. A directory in the way of a file stops the
// restore and is left as it was.
TEST(Restore_Rules, OnlyNonDirectoriesInTheWayAreGivenUp)
{
  Set_Test_Env env;
  make_small_tree(env);
  ASSERT_TRUE(env.backup({env.src}).ok);
  std::string base = env.dst + env.src;
  ASSERT_EQ(system(("mkdir -p '" + base + "'").c_str()), 0);
  ASSERT_TRUE(localfs::write_file(base + "/d1", 5, 9));   // a file where a directory goes
  ASSERT_TRUE(localfs::write_file(base + "/top", 5, 9));  // a file where a file goes

  auto* rf = new localfs::Local_Restore_Callback_Factory;
  auto stats = rf->stats();
  ASSERT_TRUE(env.restore(env.dst, rf, MTF::Event_Handler_var(new set_test::Recording_Handler),
                          Restore_Options()));
  std::vector<std::string> unlinked = stats->unlinked();
  std::sort(unlinked.begin(), unlinked.end());
  ASSERT_EQ(unlinked.size(), 2u);
  EXPECT_EQ(unlinked[0].rfind(base + "/.top.replaced-restore-", 0), 0u) << unlinked[0];
  EXPECT_EQ(unlinked[1], base + "/d1");
  EXPECT_EQ(localfs::describe_tree(base, false), localfs::describe_tree(env.src, false));

  // A directory (with content) where a file goes.
  Set_Test_Env env2;
  make_small_tree(env2);
  ASSERT_TRUE(env2.backup({env2.src}).ok);
  std::string base2 = env2.dst + env2.src;
  ASSERT_EQ(system(("mkdir -p '" + base2 + "/top'").c_str()), 0);
  ASSERT_TRUE(localfs::write_file(base2 + "/top/keep", 5, 9));
  auto* rf2 = new localfs::Local_Restore_Callback_Factory;
  auto stats2 = rf2->stats();
  test_support::Log_Capture log;
  EXPECT_FALSE(env2.restore(env2.dst, rf2, MTF::Event_Handler_var(new set_test::Recording_Handler),
                            Restore_Options()));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to restore '" + base2 + "/top': a directory stands there."))
      << log.text();
  EXPECT_TRUE(stats2->unlinked().empty());
  EXPECT_EQ(::access((base2 + "/top/keep").c_str(), F_OK), 0);
}

// Nothing stands inside a directory the run made where nothing stood: the
// reader asks the target about the directories only, and about every
// entry again once the tree is there.
TEST(Restore_Rules, EntriesInDirectoriesTheRunMadeAreNotLookedUp)
{
  Set_Test_Env env;
  make_small_tree(env);
  ASSERT_TRUE(env.backup({env.src}).ok);
  int lstats[2] = {0, 0};
  for (int& n : lstats) {
    auto* rf = new localfs::Local_Restore_Callback_Factory;
    auto stats = rf->stats();
    ASSERT_TRUE(env.restore(env.dst, rf, MTF::Event_Handler_var(new set_test::Recording_Handler),
                            Restore_Options()));
    n = stats->lstats;
  }
  EXPECT_GT(lstats[0], 0);
  EXPECT_EQ(lstats[1], lstats[0] + 5) << "one look-up per file of the tree, which exists now";
  EXPECT_EQ(localfs::describe_tree(env.dst + env.src, false), localfs::describe_tree(env.src, false));
}

// The directories a selective restore makes above what it selected get
// their backed-up owner and mode at the end: forgetting one would leave it
// with the restoring user's owner and an open mode.
TEST(Restore_Rules, EveryDirectoryMadeAboveTheSelectionIsRemembered)
{
  MTF::Restore_Plan plan;
  std::size_t const made = MTF::Made_Dirs::LOOKUP_CACHE_DIRS + 1;
  for (std::size_t i = 0; i < made; ++i)
    plan.made_ancestors.add("/d/" + std::to_string(i));
  EXPECT_TRUE(plan.made_ancestors.holds("/d/0"));
  EXPECT_TRUE(plan.made_ancestors.holds("/d/" + std::to_string(made - 1)));
}

TEST(Restore_Rules, SummaryBeforeAndAfterTheRun)
{
  Set_Test_Env env;
  make_small_tree(env);
  ASSERT_TRUE(env.backup({env.src}).ok);

  MTF_Restore r(MTF::Event_Handler_var(new set_test::Recording_Handler), MTF::Log_Callback_var());
  {
    test_support::Log_Capture log;
    EXPECT_EQ(r.size(), UINT64_MAX);
    EXPECT_EQ(r.set_size(), UINT64_MAX);
    EXPECT_TRUE(log.contains(LM_EMERGENCY, "restore_ is NULL")) << log.text();
  }
  {
    // An empty converter leaves the one set before.
    test_support::Log_Capture log;
    r.path_converter(MTF_FS::IPath_Converter_var());
    EXPECT_TRUE(log.contains(LM_EMERGENCY, "val is NULL")) << log.text();
  }
  r.pool_uuid(set_test::POOL_UUID, false);
  r.backup_uri_prefix(set_test::URI_PREFIX);
  r.backup_minor_resource_id(set_test::BASE);
  r.target_location(env.dst);
  r.seq(1);
  r.channel_num(1);
  r.callback_factory(MTF::IRestore_Callback_Factory_var(new localfs::Local_Restore_Callback_Factory));
  ASSERT_TRUE(r.restore(""));
  EXPECT_EQ(r.size(), 150u);
  EXPECT_EQ(r.set_size(), 150u);
}

}  // namespace
