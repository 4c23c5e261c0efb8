// Restores that do not finish, through `agent job` over the fake cluster:
// stopped while a write or a close is held (a stopped run says so, and
// names no file as failed), failed by a write error on one channel,
// with the servant killed mid-file, stopped or killed between the steps
// that replace one file, and a second restore into the same location while
// the first is held. Whatever happens, a file under any name a restore
// gives is either the copy that stood there, untouched, or the backed-up
// file whole with its owner, mode and time; only a killed servant leaves
// hidden files behind, each a whole copy.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>

#include "tests/hadoop/job/backup_job_fixture.h"
#include "tests/hadoop/servant/set_contents.h"
#include "tests/support/servant_processes.h"

using agent_test::Agent_Job_Run;
using json_spirit::Object;
using json_spirit::Value;
using Seeded = fs_test::Seeded_File;

namespace interrupted_restore {

const std::int64_t T0_MS = 1700000000000;
const std::size_t BLOB = 2 * 1024 * 1024;
const char* const UNFINISHED = ".unfinished-restore-";
const char* const REPLACED = ".replaced-restore-";
const char* const VICTIM = "/data/big/blob1.bin";

// Every regular file below a local directory, by its path relative to it.
void local_files(const std::string& dir, const std::string& rel, std::vector<std::string>& out)
{
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr)
    return;
  while (struct dirent* e = ::readdir(d)) {
    std::string const name = e->d_name;
    if (name == "." || name == "..")
      continue;
    if (e->d_type == DT_DIR)
      local_files(dir + "/" + name, rel + "/" + name, out);
    else
      out.push_back(rel + "/" + name);
  }
  ::closedir(d);
}

class Interrupted_Restore_Job : public job_e2e::Backup_Job_Cluster {
protected:
  void SetUp() override
  {
    for (int i = 0; i < 3; ++i)
      tree_.push_back({"/data/big/blob" + std::to_string(i) + ".bin", servant_test::pattern(BLOB, 10 + i), 0640,
                       "alice", T0_MS + i * 1000});
    for (int d = 0; d < 3; ++d)
      for (int f = 0; f < 4; ++f)
        tree_.push_back({"/data/small/d" + std::to_string(d) + "/f" + std::to_string(f),
                         servant_test::pattern(3000 + 700 * f, 20 + 4 * d + f), 0604, "bob", T0_MS + 5000});
    fs_test::seed_files(fs_.cluster(), tree_);
    Agent_Job_Run const b = run({backup_definition("b-interrupt", "full", Object{{"channels", 3}})});
    ASSERT_EQ(b.exit, 0) << b.err;
    ASSERT_FALSE(committed_sets().empty());
    catalog_id_ = std::to_string(committed_sets().back().at("catalog_id").get_int64());
  }

  Value restore_definition(const std::string& id, const std::string& location, const std::string& existing) const
  {
    Object source{{"name", "HDFS"}, {"catalog_id", catalog_id_}};
    Object options{{"location", location}, {"channels", 3}, {"existing", existing}};
    return Value(Object{{"id", id}, {"type", 2}, {"host_id", host_id_}, {"source", source}, {"options", options}});
  }

  // Copies of every file at `location`, each unlike its backed-up file.
  std::vector<Seeded> place_other_copies(const std::string& location)
  {
    std::vector<Seeded> other;
    for (const Seeded& f : tree_)
      other.push_back({location + f.path, servant_test::pattern(f.content.size() / 2 + 11, 90), 0660, "carol",
                       T0_MS - 60000});
    fs_test::seed_files(fs_.cluster(), other);
    return other;
  }

  // Holds the first write below `location`'s big files once 1 MiB of them
  // went through; returns the fault's id.
  std::string hold_big_write(const std::string& location)
  {
    fakehdfs::Fault f;
    f.op = "write";
    f.path = location + "/data/big";
    f.after_bytes = 1024 * 1024;
    f.hold = true;
    return fs_.cluster().add_fault(f);
  }

  // The first run's fault (see the table below); the id of a held one.
  std::string add_first_run_fault(const std::string& location, const std::string& op, int error)
  {
    if (op == "write" && error == 0)
      return hold_big_write(location);
    fakehdfs::Fault f;
    f.op = op;
    f.path = op == "write" ? location : op == "close" ? location + "/data/big" : location + VICTIM;
    if (op == "write")
      f.after_bytes = static_cast<std::int64_t>(BLOB * 2);
    f.error = error;
    f.hold = error == 0;
    std::string const id = fs_.cluster().add_fault(f);
    return f.hold ? id : std::string();
  }

  bool same_file(const std::string& path, const Seeded& s)
  {
    fakehdfs::Entry_Status st;
    return fs_.cluster().status(path, st) && st.owner == s.owner && st.group == "staff" &&
           st.permission == s.permission && st.mtime_ms == s.mtime_ms && fs_.cluster().read_file(path) == s.content;
  }

  // Every file below `location` is the copy that stood there (`before`,
  // full paths) or a backed-up file whole with its attributes, under its
  // own name or the rename policy's; hidden files only with `killed`: a
  // copy set aside whole, an unfinished one as far as it was written.
  // Every file of `before` is still there, but where a kill fell between
  // the steps that replace it: then it lies whole under a hidden name.
  void expect_nothing_partial(const std::string& location, const std::vector<Seeded>& before, bool killed)
  {
    std::map<std::string, const Seeded*> stood, backed_up;
    for (const Seeded& s : before)
      stood[s.path] = &s;
    for (const Seeded& s : tree_)
      backed_up[location + s.path] = &s;
    std::vector<std::string> files;
    local_files(fs_.cluster().local_path(location), location, files);
    for (const std::string& path : files) {
      SCOPED_TRACE(path);
      bool const hidden = path.compare(path.rfind('/') + 1, 1, ".") == 0;
      EXPECT_TRUE(killed || !hidden) << "a hidden file is left";
      if (path.find(UNFINISHED) == std::string::npos) {
        EXPECT_TRUE(whole_copy(path, own_name(path, backed_up), stood, backed_up))
            << "neither the copy that stood nor the backed-up file";
      }
    }
    for (const Seeded& s : before)
      EXPECT_TRUE(fs_.cluster().exists(s.path) || (killed && old_copy_kept(s, files, backed_up)))
          << s.path << " was lost";
  }

  // Whether `path` holds, whole, the copy that stood at `own` or the
  // backed-up file of that name.
  bool whole_copy(const std::string& path, const std::string& own, const std::map<std::string, const Seeded*>& stood,
                  const std::map<std::string, const Seeded*>& backed_up)
  {
    auto const old = stood.find(own);
    auto const restored = backed_up.find(own);
    return (old != stood.end() && same_file(path, *old->second)) ||
           (restored != backed_up.end() && same_file(path, *restored->second));
  }

  // The name a file found below the location stands for: its own, the one
  // the rename policy's copy was made beside, or the one a hidden copy
  // belongs to.
  static std::string own_name(const std::string& path, const std::map<std::string, const Seeded*>& backed_up)
  {
    if (backed_up.count(path) != 0)
      return path;
    std::size_t const slash = path.rfind('/');
    for (const char* mark : {UNFINISHED, REPLACED}) {
      std::size_t const at = path.find(mark, slash);
      if (path.compare(slash + 1, 1, ".") == 0 && at != std::string::npos)
        return path.substr(0, slash + 1) + path.substr(slash + 2, at - slash - 2);
    }
    std::size_t const stamp = path.rfind('_');
    return stamp == std::string::npos ? path : path.substr(0, stamp);
  }

  // Whether the copy that stood at `path` lies whole under a hidden name.
  bool old_copy_kept(const Seeded& old, const std::vector<std::string>& files,
                     const std::map<std::string, const Seeded*>& backed_up)
  {
    for (const std::string& f : files)
      if (f != old.path && own_name(f, backed_up) == old.path && same_file(f, old))
        return true;
    return false;
  }

  void kill_servants()
  {
    for (pid_t servant : test_support::servants_of(root_.root()))
      ::kill(servant, SIGKILL);
  }

  std::vector<Seeded> tree_;
  std::string catalog_id_;
};

TEST_F(Interrupted_Restore_Job, NoExistingFileIsLostAndNothingPartialTakesAName)
{
  // What befalls the first run once its fault fires: a held call is met
  // by a signal to the agent, a kill of the servant, or a second run into
  // the same location (then the signal, or nothing); a failing call needs
  // nothing more.
  enum Interruption { SIGNAL, KILL, SECOND_RUN_THEN_SIGNAL, SECOND_RUN, FAULT_ONLY };
  struct Case {
    const char* location;
    // "write": the big files' writes, held after 1 MiB or failing after
    // two files' worth; "close": the first close of a big file's restored
    // copy, held (the stop then cuts its next steps short); "mutate" (the
    // first change of VICTIM's own name,
    // giving up the copy that stood there) or "rename_to" (the move of its
    // restored copy into place): held, or failing with `error`.
    const char* fault_op;
    int error;
    Interruption how;
    int signal;
    const char* existing;
    int exit;
  } const cases[] = {
      {"/stopped", "write", 0, SIGNAL, SIGTERM, "overwrite", 3},
      {"/write-error", "write", EIO, FAULT_ONLY, 0, "overwrite", 1},
      {"/killed", "write", 0, KILL, 0, "overwrite", 1},
      {"/two-overwrite", "write", 0, SECOND_RUN_THEN_SIGNAL, SIGTERM, "overwrite", 3},
      {"/two-rename", "write", 0, SECOND_RUN_THEN_SIGNAL, SIGTERM, "rename", 3},
      {"/stopped-giving-up", "mutate", 0, SIGNAL, SIGTERM, "overwrite", 3},
      {"/interrupted-giving-up", "mutate", 0, SIGNAL, SIGINT, "overwrite", 3},
      {"/stopped-closing", "close", 0, SIGNAL, SIGTERM, "overwrite", 3},
      {"/killed-moving-in", "rename_to", 0, KILL, 0, "overwrite", 1},
      {"/moving-in-fails", "rename_to", EIO, FAULT_ONLY, 0, "overwrite", 1},
      {"/two-overwrite-moving-in", "rename_to", 0, SECOND_RUN, 0, "overwrite", 0},
      {"/two-newest-moving-in", "rename_to", 0, SECOND_RUN, 0, "newest", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    std::vector<Seeded> const before = place_other_copies(c.location);
    std::string const id = std::string("r-") + (c.location + 1);
    std::string const hold = add_first_run_fault(c.location, c.fault_op, c.error);
    bool const second_run = c.how == SECOND_RUN || c.how == SECOND_RUN_THEN_SIGNAL;
    Agent_Job_Run second;
    bool held = false, stop_taken = false;
    Agent_Job_Run const first = run({restore_definition(id, c.location, c.existing)}, [&](pid_t agent) {
      if (hold.empty())
        return;
      held = fs_.cluster().wait_held(hold);
      if (held && second_run)
        second = run({restore_definition(id + "-second", c.location, c.existing)});
      if (held && c.how == KILL)
        kill_servants();
      // The agent has written the stop where the servant looks before the
      // held call goes on.
      if (c.signal != 0)
        stop_taken = ::kill(agent, c.signal) == 0 && wait_for_stop(id);
      fs_.cluster().release(hold);
    });
    EXPECT_TRUE(hold.empty() || held);
    EXPECT_TRUE(c.signal == 0 || stop_taken);
    EXPECT_EQ(first.exit, c.exit) << job_e2e::events_text(first);
    if (c.signal != 0)
      job_e2e::expect_told_as_stopped(first, id, c.location);
    expect_nothing_partial(c.location, before, c.how == KILL);
    if (!second_run)
      continue;
    // The second run's success stands: every file it restored is there.
    EXPECT_EQ(second.exit, 0) << second.err;
    if (std::string(c.existing) != "rename")
      fs_test::expect_tree(fs_.cluster(), c.location, tree_);
  }
}

// A killed run into an empty location leaves only unfinished files, so the
// next run, whatever its policy, has the backed-up files whole under their
// names.
TEST_F(Interrupted_Restore_Job, AfterAKilledRunTheNextRunHasEveryFileWhole)
{
  for (const char* existing : {"skip", "newest", "rename", "overwrite"}) {
    SCOPED_TRACE(existing);
    std::string const location = std::string("/after-kill-") + existing;
    std::string const hold = hold_big_write(location);
    bool held = false;
    Agent_Job_Run const killed = run({restore_definition("r-killed", location, "overwrite")}, [&](pid_t) {
      held = fs_.cluster().wait_held(hold);
      if (held)
        kill_servants();
      fs_.cluster().release(hold);
    });
    EXPECT_TRUE(held);
    EXPECT_EQ(killed.exit, 1) << job_e2e::events_text(killed);
    expect_nothing_partial(location, {}, true);

    Agent_Job_Run const next = run({restore_definition("r-next", location, existing)});
    EXPECT_EQ(next.exit, 0) << next.err;
    fs_test::expect_tree(fs_.cluster(), location, tree_);
    expect_nothing_partial(location, {}, true);
  }
}

}  // namespace interrupted_restore
