/*
 * Exercises three ownership helpers. The guard from make_deleter runs its callable once per
 * pending call, whether the scope ends normally, through reset or through an exception, while
 * release drops the call and a move hands it on. make_unique_nothrow and make_shared_nothrow turn
 * a failed allocation, or a bad_alloc from the constructor, into an empty pointer, and let other
 * exceptions pass. path_append_sep adds a trailing separator only where one is missing. The helper
 * types in the anonymous namespace give the tests an allocation that can be made to fail and
 * constructors that throw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "lumo/path_append_sep.h"
#include "lumo/smart_ptr_macros.h"

// Three endings are checked in turn: a normal scope exit, an explicit reset followed by the scope
// exit, and an exception leaving the scope. The counter is reset to zero before each one.
TEST(ScopedDeleter, RunsOnceWhicheverWayTheScopeEnds)
{
  int runs = 0;
  {
    auto guard = make_deleter([&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);

  runs = 0;
  {
    auto guard = make_deleter([&runs] { ++runs; });
    guard.reset();
    EXPECT_EQ(runs, 1);
    // The first reset has already used up the pending call, so a second reset finds nothing to run
    // and the count stays at 1.
    guard.reset();
    EXPECT_EQ(runs, 1);
  }
  EXPECT_EQ(runs, 1) << "an explicit reset must not run again at scope end";

  runs = 0;
  try {
    auto guard = make_deleter([&runs] { ++runs; });
    // Stack unwinding destroys the guard before control reaches the catch handler, so the count is
    // already 1 when it is checked after the try block.
    throw std::runtime_error("leave early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(runs, 1);
}

TEST(ScopedDeleter, ReleaseDropsAndMoveTransfersThePendingCall)
{
  int runs = 0;
  {
    auto guard = make_deleter([&runs] { ++runs; });
    // release discards the pending call without running it, so the guard's destruction at the
    // closing brace does nothing and the count stays 0.
    guard.release();
  }
  EXPECT_EQ(runs, 0);

  {
    auto outer = make_deleter([&runs] { ++runs; });
    {
      // The move leaves outer with nothing pending. Inner runs the call when its inner scope
      // closes, so the count is 1 before outer is destroyed and is still 1 afterwards.
      auto inner = std::move(outer);
    }
    EXPECT_EQ(runs, 1) << "the moved-to guard runs at its own scope end";
  }
  EXPECT_EQ(runs, 1) << "the moved-from guard is no longer pending";
}

namespace {

// A type whose allocation can be made to fail, and whose successful
// allocations hand out dirty memory, so value-initialisation shows.
struct Flaky_Alloc {
  // This switch is shared by every allocation of the type. Each test sets it before the call it
  // targets and clears it afterwards, because while it is true every nothrow allocation of this
  // type returns nullptr.
  static bool fail;

  int value;
  std::string text;

  // Each block that succeeds is filled with 0xab before it is returned. A member that was left
  // uninitialised would therefore read as nonzero, so value == 0 shows that the helper
  // value-initialised the object.
  static void* operator new(std::size_t n, const std::nothrow_t&) noexcept
  {
    if (fail)
      return nullptr;
    void* p = ::operator new(n, std::nothrow);
    if (p != nullptr)
      std::memset(p, 0xab, n);
    return p;
  }
  // The plain form always throws bad_alloc. A successful creation therefore shows that the helper
  // allocated through the nothrow form above.
  static void* operator new(std::size_t) { throw std::bad_alloc(); }
  // Both delete forms hand the block back to the global operator delete, which matches the global
  // nothrow new used for the allocation.
  static void operator delete(void* p) noexcept { ::operator delete(p); }
  static void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
};

bool Flaky_Alloc::fail = false;

struct Needs_Args {
  Needs_Args(std::string a, int b) : a(std::move(a)), b(b) {}
  std::string a;
  int b;
};

struct Throws_Bad_Alloc {
  // The allocation succeeds but the constructor throws bad_alloc. The empty result at the
  // make_shared_nothrow check shows that this case is also reported as empty.
  Throws_Bad_Alloc() { throw std::bad_alloc(); }
};

struct Throws_Other {
  // This exception is not about memory, so it passes out of make_shared_nothrow unchanged, as the
  // EXPECT_THROW check confirms.
  Throws_Other() { throw std::runtime_error("not about memory"); }
};

}  // namespace

TEST(MakeUniqueNothrow, ValueInitialisesForwardsAndReportsFailureAsEmpty)
{
  Flaky_Alloc::fail = false;
  auto made = make_unique_nothrow<Flaky_Alloc>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->value, 0) << "no arguments: value-initialised";
  EXPECT_TRUE(made->text.empty());

  // With the switch on, the nothrow allocation yields nullptr and the helper returns an empty
  // pointer instead of throwing. The switch is cleared straight afterwards so that later
  // allocations succeed.
  Flaky_Alloc::fail = true;
  EXPECT_FALSE(make_unique_nothrow<Flaky_Alloc>());
  Flaky_Alloc::fail = false;

  // The arguments are forwarded to the two-argument constructor. This type has no default
  // constructor, so only forwarding can build it.
  auto with_args = make_unique_nothrow<Needs_Args>(std::string("x"), 7);
  ASSERT_TRUE(with_args);
  EXPECT_EQ(with_args->a, "x");
  EXPECT_EQ(with_args->b, 7);
}

TEST(MakeSharedNothrow, BadAllocBecomesEmptyOtherExceptionsPass)
{
  Needs_Args const item("copy", 3);
  // A const lvalue is passed, so the object is copy-constructed from item, and item keeps its own
  // values.
  auto shared = make_shared_nothrow<Needs_Args>(item);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->a, "copy");
  EXPECT_EQ(shared->b, 3);

  EXPECT_FALSE(make_shared_nothrow<Throws_Bad_Alloc>());
  EXPECT_THROW(make_shared_nothrow<Throws_Other>(), std::runtime_error);
}

TEST(PathAppendSep, AddsTheSeparatorOnlyWhereMissing)
{
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {{"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a", "a/"}, {"/", "/"}};
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(path_append_sep(s, '/'), c.out) << c.in;
    EXPECT_EQ(s, c.out) << c.in;

    std::string t = c.in;
    // The copy variant returns the joined text, and the check below shows that t now holds that
    // same text as well.
    std::string copy = path_append_sep_copy(t, '/');
    EXPECT_EQ(copy, c.out) << c.in;
    EXPECT_EQ(t, c.out) << "the argument itself changes too: " << c.in;
  }
}
