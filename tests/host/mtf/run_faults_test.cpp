// Faults during a run: files that drop out, readers and writers that fail,
// channels without a callback, cancellation. A failed backup leaves nothing
// in the pool; every reader and writer opened is closed.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "host/file_backup/make_filter.h"
#include "host/mtf/set_dir.h"
#include "testing/localfs/tree_tools.h"
#include "tests/host/mtf/set_test_env.h"
#include "tests/support/log_capture.h"

namespace {

using localfs::Backup_Faults;
using set_test::Backup_Options;
using set_test::Restore_Options;
using set_test::Set_Test_Env;

std::size_t entries_in(const std::string& dir)
{
  std::size_t n = 0;
  DIR* d = ::opendir(dir.c_str());
  while (d != nullptr) {
    struct dirent* e = ::readdir(d);
    if (e == nullptr)
      break;
    std::string name = e->d_name;
    n += name != "." && name != "..";
  }
  if (d != nullptr)
    ::closedir(d);
  return n;
}

void make_files(const Set_Test_Env& env, int count, std::uint64_t size)
{
  for (int i = 0; i < count; ++i)
    ASSERT_TRUE(localfs::write_file(env.src + "/f" + std::to_string(i), size, i));
}

struct Backup_Fault_Case {
  const char* name;
  std::function<void(Backup_Faults&, const std::string& victim)> set;
  bool backup_ok;          // the run's outcome
  const char* log_line;    // part of the line that names the failure
};

class Backup_Faults_Test : public ::testing::TestWithParam<Backup_Fault_Case> {};

TEST_P(Backup_Faults_Test, OutcomeAndAccounting)
{
  const Backup_Fault_Case& c = GetParam();
  for (std::size_t channels : {1, 3}) {
    Set_Test_Env env;
    make_files(env, 12, 10000);
    std::string victim = env.src + "/f5";
    Backup_Faults faults;
    c.set(faults, victim);
    auto* factory = new localfs::Local_Backup_Callback_Factory(faults);
    auto stats = factory->stats();
    Backup_Options bo;
    bo.channels = channels;
    test_support::Log_Capture log;
    set_test::Backup_Result r =
        env.backup({env.src}, factory, MTF::Event_Handler_var(new set_test::Recording_Handler), bo);
    EXPECT_EQ(r.ok, c.backup_ok) << channels;
    EXPECT_EQ(stats->opens.load(), stats->closes.load()) << channels;
    if (c.log_line != nullptr) {
      EXPECT_TRUE(log.contains(std::string(c.log_line) + "'" + victim + "'")) << log.text();
    }
    if (!r.ok) {
      EXPECT_EQ(entries_in(env.set_dir()), 0u) << "a failed run leaves no set files";
      continue;
    }
    // The set holds every file but the victim.
    Restore_Options ro;
    ro.channels = channels;
    ro.concurrent = channels;
    ASSERT_TRUE(env.restore(env.dst, ro));
    auto tree = localfs::describe_tree(env.dst + env.src, false);
    EXPECT_EQ(tree.size(), 11u);
    EXPECT_EQ(tree.count("f5"), 0u);
    EXPECT_EQ(r.size, 11u * 10000u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reader_Faults, Backup_Faults_Test,
    ::testing::Values(
        Backup_Fault_Case{"skip_at_open",
                          [](Backup_Faults& f, const std::string& v) { f.skip_open.insert(v); },
                          true, nullptr},
        Backup_Fault_Case{"skip_mid_read",
                          [](Backup_Faults& f, const std::string& v) {
                            f.skip_mid_read.insert(v);
                            f.mid_read_after = 5000;
                          },
                          true, "Skip "},
        Backup_Fault_Case{"fail_at_open",
                          [](Backup_Faults& f, const std::string& v) { f.fail_open.insert(v); },
                          false, "Failed to open "},
        Backup_Fault_Case{"fail_mid_read",
                          [](Backup_Faults& f, const std::string& v) {
                            f.fail_mid_read.insert(v);
                            f.mid_read_after = 5000;
                          },
                          false, "Failed to read "},
        Backup_Fault_Case{"fail_at_close",
                          [](Backup_Faults& f, const std::string& v) { f.fail_close.insert(v); },
                          false, "Failed to close "}),
    [](const ::testing::TestParamInfo<Backup_Fault_Case>& info) { return std::string(info.param.name); });

// Every channel walks the whole tree, but an entry the set cannot carry (a
// FIFO here) is one skipped entry, not one per channel.
TEST(Run_Faults, UnsupportedEntryIsReportedOnce)
{
  for (std::size_t channels : {1, 3}) {
    Set_Test_Env env;
    make_files(env, 4, 100);
    ASSERT_EQ(::mkfifo((env.src + "/pipe").c_str(), 0644), 0);
    auto* handler = new set_test::Recording_Handler;
    MTF::Event_Handler_var keep(handler);
    Backup_Options bo;
    bo.channels = channels;
    ASSERT_TRUE(env.backup({env.src}, new localfs::Local_Backup_Callback_Factory, keep, bo).ok);
    EXPECT_EQ(handler->skipped.load(), 1) << channels << " channels";
  }
}

// Readers that hand back fewer bytes than the buffer holds still store
// every byte.
TEST(Run_Faults, ShortReadsStoreEverything)
{
  Set_Test_Env env;
  make_files(env, 3, 50000);
  Backup_Faults faults;
  faults.max_read = 1000;
  Backup_Options bo;
  bo.compression = MTF_COMPRESSION_LZOP;
  ASSERT_TRUE(env.backup({env.src}, new localfs::Local_Backup_Callback_Factory(faults),
                         MTF::Event_Handler_var(new set_test::Recording_Handler), bo).ok);
  ASSERT_TRUE(env.restore(env.dst));
  EXPECT_EQ(localfs::describe_tree(env.dst + env.src, false), localfs::describe_tree(env.src, false));
}

TEST(Run_Faults, EmptyCallbackFailsTheRun)
{
  for (int empty_from : {1, 3}) {
    Set_Test_Env env;
    make_files(env, 8, 1000);
    Backup_Faults faults;
    faults.empty_make_from = empty_from;
    auto* factory = new localfs::Local_Backup_Callback_Factory(faults);
    auto stats = factory->stats();
    Backup_Options bo;
    bo.channels = 4;
    test_support::Log_Capture log;
    EXPECT_FALSE(env.backup({env.src}, factory, MTF::Event_Handler_var(new set_test::Recording_Handler), bo).ok);
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to make the backup callback of channel")) << log.text();
    EXPECT_EQ(stats->makes.load(), 4);
    EXPECT_EQ(stats->opens.load(), stats->closes.load());
    EXPECT_EQ(entries_in(env.set_dir()), 0u);
  }

  Set_Test_Env env;
  make_files(env, 8, 1000);
  Backup_Options bo;
  bo.channels = 2;
  ASSERT_TRUE(env.backup({env.src}, bo).ok);
  localfs::Restore_Faults rf;
  rf.empty_make_from = 2;
  test_support::Log_Capture log;
  Restore_Options ro;
  ro.channels = 2;
  ro.concurrent = 2;
  EXPECT_FALSE(env.restore(env.dst, new localfs::Local_Restore_Callback_Factory(rf),
                           MTF::Event_Handler_var(new set_test::Recording_Handler), ro));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to make the restore callback of reader thread")) << log.text();
}

// Writing a set whose sequence number is taken fails and leaves the set that
// has it whole; so does an out-of-range channel count.
TEST(Run_Faults, ExistingSetIsNeverReplaced)
{
  Set_Test_Env env;
  make_files(env, 3, 1000);
  ASSERT_TRUE(env.backup({env.src}).ok);
  ASSERT_TRUE(localfs::write_file(env.src + "/f0", 5, 99));
  {
    test_support::Log_Capture log;
    EXPECT_FALSE(env.backup({env.src}).ok);
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to store '" + env.set_dir() + "/res-1.1.0.")) << log.text();
  }
  Backup_Options bo;
  bo.channels = 100000;
  bo.last_seq = 1;
  {
    test_support::Log_Capture log;
    EXPECT_FALSE(env.backup({env.src}, bo).ok);
    EXPECT_TRUE(log.contains(LM_ERROR, "Backup channel count 100000 is out of range")) << log.text();
  }
  ASSERT_TRUE(env.restore(env.dst));
  EXPECT_EQ(localfs::describe_tree(env.dst + env.src, false).at("f0").substr(0, 11), "F 0644 1000");
}

// A set directory that cannot be synced after the files took their names
// fails the run and takes the names back: the next run of the same
// sequence number stores the set.
TEST(Run_Faults, FailedDirectorySyncLeavesNothingTheNextRunTripsOver)
{
  Set_Test_Env env;
  make_files(env, 3, 1000);
  {
    test_support::Log_Capture log;
    MTF::Set_Dir::sync_call([](int) {
      errno = EIO;
      return -1;
    });
    bool const ok = env.backup({env.src}).ok;
    MTF::Set_Dir::sync_call(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to sync backup set directory")) << log.text();
  }
  EXPECT_EQ(entries_in(env.set_dir()), 0u);
  ASSERT_TRUE(env.backup({env.src}).ok);
  ASSERT_TRUE(env.restore(env.dst));
  EXPECT_EQ(localfs::describe_tree(env.dst + env.src, false).size(), 3u);
}

// One large file moves the progress as its bytes are stored, not in steps
// of whole files.
TEST(Run_Faults, ProgressOfOneLargeFileMovesWithItsBytes)
{
  class Percents : public MTF::Event_Handler {
  public:
    int handle_progress(int percent, std::uint64_t, std::uint64_t, std::uint64_t) override
    {
      seen.push_back(percent);
      return 0;
    }
    std::vector<int> seen;
  };
  Set_Test_Env env;
  ASSERT_TRUE(localfs::write_file(env.src + "/big", 1u << 20, 5));
  Percents* percents = new Percents;
  MTF::Event_Handler_var handler(percents);
  Backup_Options bo;
  bo.buffer_size = 4096;  // 256 chunks
  ASSERT_TRUE(env.backup({env.src}, new localfs::Local_Backup_Callback_Factory, handler, bo).ok);
  std::set<int> const distinct(percents->seen.begin(), percents->seen.end());
  EXPECT_GE(distinct.size(), 90u);
  EXPECT_TRUE(std::is_sorted(percents->seen.begin(), percents->seen.end()));
  EXPECT_EQ(percents->seen.back(), 100);
}

TEST(Run_Faults, MissingSourceFailsTheRun)
{
  Set_Test_Env env;
  {
    test_support::Log_Capture log;
    EXPECT_FALSE(env.backup({env.src + "/nothing-here"}).ok);
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to stat backup source '" + env.src + "/nothing-here'."))
        << log.text();
  }
  // The system would see the source only up to its NUL; the catalog could
  // not even hold such a path.
  make_files(env, 2, 10);
  test_support::Log_Capture log;
  EXPECT_FALSE(env.backup({env.src + std::string(1, '\0') + "x"}).ok);
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to stat backup source '" + env.src)) << log.text();
  EXPECT_EQ(entries_in(env.set_dir()), 0u);
}

// Copies that stood at the targets before a restore, each unlike its
// backed-up file.
std::map<std::string, std::string> place_existing(const Set_Test_Env& env, int count)
{
  std::string const base = env.dst + env.src;
  EXPECT_EQ(system(("mkdir -p '" + base + "'").c_str()), 0);
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(localfs::write_file(base + "/f" + std::to_string(i), 777, 100 + i));
  return localfs::describe_tree(base, false);
}

// What a restore that did not finish may leave: every file it did not
// complete as it stood, and no unfinished one.
void expect_each_file_whole(const Set_Test_Env& env, const std::map<std::string, std::string>& before)
{
  std::map<std::string, std::string> const source = localfs::describe_tree(env.src, false);
  for (const auto& entry : localfs::describe_tree(env.dst + env.src, false)) {
    SCOPED_TRACE(entry.first);
    auto const old = before.find(entry.first);
    auto const restored = source.find(entry.first);
    EXPECT_TRUE((old != before.end() && old->second == entry.second) ||
                (restored != source.end() && restored->second == entry.second))
        << "neither the copy that stood nor the backed-up file";
  }
}

TEST(Run_Faults, FailedWriteClosesTheWriterAndFailsTheRestore)
{
  // Files of one chunk, read on the channel's thread, and of several,
  // read ahead on another that the failure must stop; where nothing stood
  // and over copies that stood.
  for (bool existing : {false, true}) {
    for (std::size_t size : {std::size_t(3000), std::size_t(3 * 4096 + 5)}) {
      SCOPED_TRACE(std::to_string(size) + (existing ? " over existing copies" : ""));
      Set_Test_Env env;
      make_files(env, 4, size);
      ASSERT_TRUE(env.backup({env.src}).ok);
      std::map<std::string, std::string> const before =
          existing ? place_existing(env, 4) : std::map<std::string, std::string>();
      localfs::Restore_Faults rf;
      rf.fail_write.insert(env.dst + env.src + "/f2");
      auto* factory = new localfs::Local_Restore_Callback_Factory(rf);
      auto stats = factory->stats();
      test_support::Log_Capture log;
      EXPECT_FALSE(env.restore(env.dst, factory, MTF::Event_Handler_var(new set_test::Recording_Handler),
                               Restore_Options()));
      EXPECT_TRUE(log.contains(LM_ERROR, "Failed to write '" + env.dst + env.src + "/f2'.")) << log.text();
      EXPECT_GT(stats->opens.load(), 0);
      EXPECT_EQ(stats->opens.load(), stats->closes.load());
      // The part written is not left to pass for the file, nor costs the
      // copy that stood.
      EXPECT_EQ(::access((env.dst + env.src + "/f2").c_str(), F_OK) == 0, existing);
      expect_each_file_whole(env, before);
    }
  }
}

// The copy that stood is set aside while the restored one takes its name:
// a move into place that fails puts it back; where that fails too, both
// copies stay under their hidden names; a name another run takes between
// the steps is decided again, and the copy that stood is given up for it.
TEST(Run_Faults, ReplacingAFileNeverLosesBothCopies)
{
  struct Case {
    const char* what;
    int failing_moves;    // to the victim's name
    bool taken;           // by another run between the steps
    bool restore_ok;
    const char* log_line;
    const char* at_name;  // "old", "restored" or "none"
    bool hidden_kept;     // both copies under their hidden names
  } const cases[] = {
      {"move into place fails", 1, false, false, "Failed to give '", "old", false},
      {"putting back fails too", 2, false, false, "the restored copy is kept, and the copy that stood there as '",
       "none", true},
      {"another run takes the name", 0, true, true, "", "restored", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set_Test_Env env;
    make_files(env, 3, 5000);
    ASSERT_TRUE(env.backup({env.src}).ok);
    std::map<std::string, std::string> const before = place_existing(env, 3);
    std::map<std::string, std::string> const source = localfs::describe_tree(env.src, false);
    std::string const victim = env.dst + env.src + "/f1";
    localfs::Restore_Faults rf;
    if (c.failing_moves > 0)
      rf.fail_moves_to[victim] = c.failing_moves;
    if (c.taken)
      rf.taken_before_move.insert(victim);
    test_support::Log_Capture log;
    EXPECT_EQ(env.restore(env.dst, new localfs::Local_Restore_Callback_Factory(rf),
                          MTF::Event_Handler_var(new set_test::Recording_Handler), Restore_Options()),
              c.restore_ok);
    EXPECT_TRUE(*c.log_line == '\0' || log.contains(c.log_line)) << log.text();
    std::map<std::string, std::string> after = localfs::describe_tree(env.dst + env.src, false);
    std::string const at_name = std::string(c.at_name);
    if (at_name == "none")
      EXPECT_EQ(after.count("f1"), 0u);
    else
      EXPECT_EQ(after["f1"], at_name == "old" ? before.at("f1") : source.at("f1"));
    std::map<std::string, std::string> hidden;
    for (const auto& entry : after)
      if (entry.first[0] == '.')
        hidden[entry.first.substr(0, entry.first.find("-restore-"))] = entry.second;
    std::map<std::string, std::string> kept;
    if (c.hidden_kept)
      kept = {{".f1.replaced", before.at("f1")}, {".f1.unfinished", source.at("f1")}};
    EXPECT_EQ(hidden, kept);
  }
}

TEST(Run_Faults, CancelingStopsBackupAndRestore)
{
  Set_Test_Env env;
  make_files(env, 6, 200000);
  auto* bh = new set_test::Recording_Handler;
  MTF::Event_Handler_var handler(bh);
  bh->cancel_after = 1;
  auto* factory = new localfs::Local_Backup_Callback_Factory;
  auto stats = factory->stats();
  Backup_Options bo;
  bo.channels = 2;
  test_support::Log_Capture log;
  EXPECT_FALSE(env.backup({env.src}, factory, handler, bo).ok);
  EXPECT_TRUE(log.contains("the run was canceled")) << log.text();
  EXPECT_EQ(stats->opens.load(), stats->closes.load());
  EXPECT_EQ(entries_in(env.set_dir()), 0u);

  ASSERT_TRUE(env.backup({env.src}, bo).ok);
  auto* rh = new set_test::Recording_Handler;
  MTF::Event_Handler_var rhandler(rh);
  rh->cancel_after = 1;
  auto* rfactory = new localfs::Local_Restore_Callback_Factory;
  auto rstats = rfactory->stats();
  Restore_Options ro;
  ro.channels = 2;
  ro.concurrent = 2;
  std::map<std::string, std::string> const before = place_existing(env, 6);
  EXPECT_FALSE(env.restore(env.dst, rfactory, rhandler, ro));
  EXPECT_EQ(rstats->opens.load(), rstats->closes.load());
  EXPECT_NE(localfs::describe_tree(env.dst + env.src, false), localfs::describe_tree(env.src, false));
  expect_each_file_whole(env, before);
}

// A call that the stop cuts short is the stop, not that file's failure:
// the run says it was canceled, and no error or warning names the file,
// whichever of its steps the stop came in.
TEST(Run_Faults, ACallTheStopCutsShortIsTheStopNotTheFilesFailure)
{
  struct Case {
    bool restore;
    const char* step;
  } const cases[] = {{false, "open"}, {false, "read"}, {false, "close"}, {true, "open"},
                     {true, "write"}, {true, "close"}, {true, "attrs"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.restore ? "restore, " : "backup, ") + c.step);
    Set_Test_Env env;
    make_files(env, 3, 5000);
    if (c.restore) {
      ASSERT_TRUE(env.backup({env.src}).ok);
    }
    localfs::Stop_During stop;
    stop.path = (c.restore ? env.dst : std::string()) + env.src + "/f1";
    stop.step = c.step;
    auto* handler = new set_test::Recording_Handler;
    MTF::Event_Handler_var const held(handler);
    handler->stop = stop.raised;
    test_support::Log_Capture log;
    bool ok = false;
    if (c.restore) {
      localfs::Restore_Faults rf;
      rf.stop = stop;
      ok = env.restore(env.dst, new localfs::Local_Restore_Callback_Factory(rf), held, Restore_Options());
    } else {
      Backup_Faults bf;
      bf.stop = stop;
      ok = env.backup({env.src}, new localfs::Local_Backup_Callback_Factory(bf), held).ok;
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(stop.raised->load());
    EXPECT_EQ(log.count("The run is canceled."), 1u) << log.text();
    EXPECT_TRUE(log.contains(LM_ERROR, ": the run was canceled.")) << log.text();
    for (const test_support::Log_Line& line : log.lines()) {
      EXPECT_FALSE((line.priority == LM_ERROR || line.priority == LM_WARNING) &&
                   line.text.find("/f1") != std::string::npos)
          << line.text;
    }
    // Nothing of the stopped file is left, under its name or a hidden one.
    for (const auto& entry : localfs::describe_tree(env.dst + env.src, false))
      EXPECT_TRUE(entry.first != "f1" && entry.first[0] != '.') << entry.first;
  }
}

TEST(Run_Faults, ARunCanceledBeforeItsDataNeverReportsCompletion)
{
  // The job side shows the last percentage it was given: a run stopped
  // before it knew its size must not look finished.
  Set_Test_Env env;
  make_files(env, 6, 200000);
  ASSERT_TRUE(env.backup({env.src}).ok);
  Backup_Options bo;
  bo.channels = 2;
  Restore_Options ro;
  ro.channels = 1;
  auto* bh = new set_test::Recording_Handler;
  auto* rh = new set_test::Recording_Handler;
  MTF::Event_Handler_var const backup_handler(bh), restore_handler(rh);
  bh->cancel_after = 0;
  rh->cancel_after = 0;
  EXPECT_FALSE(env.backup({env.src}, new localfs::Local_Backup_Callback_Factory, backup_handler, bo).ok);
  EXPECT_FALSE(env.restore(env.dst, new localfs::Local_Restore_Callback_Factory, restore_handler, ro));
  EXPECT_LT(bh->last_percent.load(), 100);
  EXPECT_LT(rh->last_percent.load(), 100);
}

TEST(Run_Faults, FilterLeavesOutExcludedEntries)
{
  Set_Test_Env env;
  make_files(env, 3, 100);
  ASSERT_EQ(::mkdir((env.src + "/skipdir").c_str(), 0755), 0);
  ASSERT_TRUE(localfs::write_file(env.src + "/skipdir/inside", 10, 1));
  ASSERT_TRUE(localfs::write_file(env.src + "/f1._COPYING_", 10, 1));
  std::unique_ptr<MTF::IFilter> filter;
  ASSERT_TRUE(file_backup::make_filter({"*._COPYING_", env.src + "/skip*"}, {"f*"}, filter));
  Backup_Options bo;
  bo.filter = filter.get();
  ASSERT_TRUE(env.backup({env.src}, bo).ok);
  ASSERT_TRUE(env.restore(env.dst));
  auto tree = localfs::describe_tree(env.dst + env.src, false);
  EXPECT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree.count("f0"), 1u);
}

}  // namespace
