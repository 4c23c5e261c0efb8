// The minor resource's mutex holds across processes: a run in another
// agent process waits as one in this process would, and a holder that dies
// lets it go.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "host/job/job_mutex.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class Job_Mutex_Test : public ::testing::Test {
protected:
  Job_Mutex_Test() : env_("VANTREL3_ROOT", root_.path()) {}

  std::string locks_dir() const { return root_.path() + "/var/opt/kelvora/vantrel3/locks"; }

  test_support::Temp_Dir root_;
  test_support::Scoped_Env env_;
};

// Another process holding `key`'s mutex until the test ends it.
class Holder {
public:
  explicit Holder(const std::string& key)
  {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      char const took = Job_Mutex::get(key).tryacquire() == 0 ? 'y' : 'n';
      if (::write(ready[1], &took, 1) != 1)
        _exit(2);
      // Ends without releasing once the test closes its end (or kills it).
      char c;
      while (::read(go[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char took = 'n';
    took_ = pid_ > 0 && ::read(ready[0], &took, 1) == 1 && took == 'y';
    ::close(ready[0]);
    go_ = go[1];
  }
  ~Holder() { end(false); }

  bool took() const { return took_; }

  // Lets the holder exit on its own, or kills it; waits until it is gone.
  void end(bool kill)
  {
    if (pid_ <= 0)
      return;
    if (kill)
      ::kill(pid_, SIGKILL);
    ::close(go_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool took_ = false;
};

TEST_F(Job_Mutex_Test, AnotherProcessHoldingTheResourceKeepsItUntilItEndsOrDies)
{
  struct Case {
    const char* how;
    bool kill;
  } const cases[] = {{"ends", false}, {"is killed", true}};
  for (const Case& c : cases) {
    std::string const key = std::string("minor-held-") + (c.kill ? "killed" : "ends");
    Job_Mutex& mutex = Job_Mutex::get(key);
    Holder holder(key);
    ASSERT_TRUE(holder.took()) << c.how;
    for (int attempt = 0; attempt < 2; ++attempt) {
      // A refusal leaves nothing held in this process either: it repeats.
      errno = 0;
      EXPECT_EQ(mutex.tryacquire(), -1) << c.how;
      EXPECT_EQ(errno, EBUSY) << c.how;
    }
    // Other resources are free meanwhile.
    Job_Mutex& other = Job_Mutex::get(key + "-other");
    ASSERT_EQ(other.tryacquire(), 0) << c.how;
    other.release();

    holder.end(c.kill);
    ASSERT_EQ(mutex.tryacquire(), 0) << "once the holder " << c.how;
    // Held here now: another run of this process waits too.
    int in_thread = 0;
    std::thread([&] { in_thread = mutex.tryacquire(); }).join();
    EXPECT_EQ(in_thread, -1) << c.how;
    mutex.release();
  }
}

TEST_F(Job_Mutex_Test, AnyKeyNamesOnePlainFileOfTheLocksDirectory)
{
  std::string const long_key(1000, 'k');
  const std::string keys[] = {"",          ".",      "..",          "a/b",        "a%2Fb",          "../../etc/passwd",
                              "a b\n",     "\xc3\xa9", "-rf",       long_key,     long_key + "x",   "plain_id-1"};
  std::set<std::string> names;
  for (const std::string& key : keys) {
    std::string const name = Job_Mutex::lock_file_name(key);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name[0], '.') << name;
    EXPECT_NE(name[0], '-') << name;
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_TRUE(names.insert(name).second) << "two keys share " << name;
    Job_Mutex& mutex = Job_Mutex::get(key);
    ASSERT_EQ(mutex.tryacquire(), 0) << name;
    EXPECT_EQ(mutex.lock_file(), locks_dir() + "/" + name);
    struct stat st;
    EXPECT_EQ(::stat(mutex.lock_file().c_str(), &st), 0) << name;
    mutex.release();
  }
  EXPECT_EQ(Job_Mutex::lock_file_name("plain_id-1"), "minor-plain_id-1.lock");
}

TEST_F(Job_Mutex_Test, AnUnusableLocksDirectoryIsAnErrorNotAWait)
{
  ASSERT_EQ(::mkdir((root_.path() + "/var").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root_.path() + "/var/opt").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root_.path() + "/var/opt/kelvora").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root_.path() + "/var/opt/kelvora/vantrel3").c_str(), 0700), 0);
  std::ofstream(locks_dir()) << "not a directory";
  Job_Mutex& mutex = Job_Mutex::get("minor-unusable");
  for (int attempt = 0; attempt < 2; ++attempt) {
    errno = 0;
    EXPECT_EQ(mutex.tryacquire(), -1);
    EXPECT_EQ(errno, ENOTDIR) << "attempt " << attempt;
  }
}

}  // namespace
