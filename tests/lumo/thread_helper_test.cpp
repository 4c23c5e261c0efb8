#include <gtest/gtest.h>

#include <ace/Manual_Event.h>
#include <ace/OS_NS_Thread.h>
#include <ace/Time_Value.h>

#include <atomic>
#include <memory>

#include "lumo/thread_helper.h"

namespace {

constexpr int JOINABLE = THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED;
// The flags the job side uses for its rollback thread.
constexpr int DETACHED = THR_NEW_LWP | THR_DETACHED | THR_INHERIT_SCHED;

// Work that holds its thread until the test opens the gate.
struct Gated_Work {
  ACE_Manual_Event gate{0};
  ACE_Manual_Event entered{0};
  std::atomic<int> runs{0};
  std::atomic<ACE_thread_t> thread{ACE_OS::NULL_thread};

  void* run()
  {
    thread = ACE_OS::thr_self();
    entered.signal();
    gate.wait();
    ++runs;
    return nullptr;
  }
};

// Bounded wait for a condition another thread makes true.
template <typename Pred>
bool eventually(Pred pred)
{
  for (int i = 0; i < 2000; ++i) {
    if (pred())
      return true;
    ACE_OS::sleep(ACE_Time_Value(0, 5000));
  }
  return pred();
}

// Records whether the start hook ran, and on which thread, before spawn returned.
class Hooked_Helper : public Thread_Helper {
public:
  using Thread_Helper::Thread_Helper;
  std::atomic<bool> hook_ran{false};
  std::atomic<ACE_thread_t> hook_thread{ACE_OS::NULL_thread};

protected:
  void handle_starting() override
  {
    // Slow start: spawn must still wait for it.
    ACE_OS::sleep(ACE_Time_Value(0, 50000));
    hook_thread = ACE_OS::thr_self();
    hook_ran = true;
  }
};

}  // namespace

TEST(ThreadHelper, JoinableRunsOneThreadAtATimeAndRestartsAfterFinishing)
{
  Gated_Work work;
  Thread_Helper helper(JOINABLE, ACE_DEFAULT_THREAD_PRIORITY);
  EXPECT_FALSE(helper.exists());
  EXPECT_FALSE(helper.running());

  ASSERT_NE(helper.spawn(&Gated_Work::run, &work), -1);
  ASSERT_EQ(work.entered.wait(), 0);
  EXPECT_TRUE(helper.exists());
  EXPECT_TRUE(helper.running());
  EXPECT_FALSE(ACE_OS::thr_equal(work.thread, ACE_OS::thr_self()));

  EXPECT_EQ(helper.spawn(&Gated_Work::run, &work), -1) << "a second spawn while running";

  work.gate.signal();
  ASSERT_TRUE(eventually([&] { return !helper.running(); }));
  EXPECT_TRUE(helper.exists()) << "finished but not yet joined";
  EXPECT_EQ(work.runs, 1);

  // The next spawn joins the finished thread and starts a new one.
  work.entered.reset();
  ASSERT_NE(helper.spawn(&Gated_Work::run, &work), -1);
  ASSERT_EQ(work.entered.wait(), 0);
  EXPECT_TRUE(helper.exists());
  helper.join();  // the gate is still open: the work returns at once
  EXPECT_FALSE(helper.exists());
  EXPECT_FALSE(helper.running());
  EXPECT_EQ(work.runs, 2);
}

TEST(ThreadHelper, SpawnReturnsOnlyAfterTheStartHookRanOnTheNewThread)
{
  Gated_Work work;
  work.gate.signal();
  Hooked_Helper helper(JOINABLE, ACE_DEFAULT_THREAD_PRIORITY);
  ASSERT_NE(helper.spawn(&Gated_Work::run, &work), -1);
  EXPECT_TRUE(helper.hook_ran);
  EXPECT_FALSE(ACE_OS::thr_equal(helper.hook_thread, ACE_OS::thr_self()));
  helper.join();
  EXPECT_TRUE(ACE_OS::thr_equal(helper.hook_thread, work.thread));
}

TEST(ThreadHelper, DestructorWaitsForTheJoinableThread)
{
  Gated_Work work;
  {
    Thread_Helper helper(JOINABLE, ACE_DEFAULT_THREAD_PRIORITY);
    ASSERT_NE(helper.spawn(&Gated_Work::run, &work), -1);
    ASSERT_EQ(work.entered.wait(), 0);
    work.gate.signal();
  }
  EXPECT_EQ(work.runs, 1);
}

TEST(ThreadHelper, DetachedIsNeverRunningAndOutlivesItsStarter)
{
  Gated_Work work;
  {
    auto helper = std::make_unique<Thread_Helper>(DETACHED, ACE_DEFAULT_THREAD_PRIORITY);
    ASSERT_NE(helper->spawn(&Gated_Work::run, &work), -1);
    ASSERT_EQ(work.entered.wait(), 0);
    EXPECT_FALSE(helper->running());
    EXPECT_FALSE(helper->exists());
    helper->join();  // nothing to join: returns at once although the work is blocked

    // Not tracked, so a second detached thread may start while the first works.
    ASSERT_NE(helper->spawn(&Gated_Work::run, &work), -1);
    EXPECT_FALSE(helper->running());
  }
  // Both threads run on their own copies of the work after the starter is gone.
  work.gate.signal();
  EXPECT_TRUE(eventually([&] { return work.runs == 2; }));
}
