// Secrets must not stay readable in memory given back to the heap. This
// binary replaces the global operator new and delete (forwarding to malloc
// and free) so that, while armed, every block freed through operator delete
// is copied aside before it is released; the test then looks for the secret
// in those copies. It lives in its own test binary so the replacement
// touches no other suite.

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/json/value.h"
#include "lumo/secure_allocator.h"

namespace {

// Fixed storage: the recorder may not allocate inside operator delete.
struct Freed_Blocks {
  static constexpr std::size_t kCapacity = 1 << 16;
  bool armed = false;
  std::size_t used = 0;
  unsigned char bytes[kCapacity];

  void record(const void* p, std::size_t n)
  {
    if (!armed || p == nullptr)
      return;
    n = std::min(n, kCapacity - used);
    std::memcpy(bytes + used, p, n);
    used += n;
  }

  bool contains(const std::string& needle) const
  {
    return std::search(bytes, bytes + used, needle.begin(), needle.end()) != bytes + used;
  }
};

Freed_Blocks freed;

// Arms the recorder for one scope; whatever is destroyed inside is seen.
class Armed {
public:
  Armed()
  {
    freed.used = 0;
    freed.armed = true;
  }
  ~Armed() { freed.armed = false; }
};

// Long enough to live on the heap, never in a string's inline buffer. The
// checks look for a piece from its middle: clearing a string writes a NUL
// over its first byte, which must not pass for wiping.
const std::string kSecret = "Pa55w0rd-that-must-not-linger-in-freed-heap-memory-0123456789";

}  // namespace

void* operator new(std::size_t n)
{
  if (void* p = std::malloc(n != 0 ? n : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n != 0 ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n != 0 ? n : 1); }

void operator delete(void* p) noexcept
{
  if (p != nullptr)
    freed.record(p, ::malloc_usable_size(p));
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t n) noexcept
{
  freed.record(p, n);
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

TEST(SecureStringWipe, RecorderSeesAPlainStringsSecret)
{
  // The check below means something only if a plain string's freed block
  // does show the secret.
  {
    Armed armed;
    std::string plain(kSecret.begin(), kSecret.end());
  }
  EXPECT_TRUE(freed.contains(kSecret));
}

TEST(SecureStringWipe, HeapBlockIsZeroedBeforeRelease)
{
  {
    Armed armed;
    secure_string s(kSecret.begin(), kSecret.end());
    s += s;  // regrowth frees the first block too
  }
  ASSERT_GT(freed.used, 2 * kSecret.size());
  EXPECT_FALSE(freed.contains(kSecret.substr(8, 24)));
  EXPECT_TRUE(std::all_of(freed.bytes, freed.bytes + freed.used, [](unsigned char b) { return b == 0; }));
}

TEST(SecureStringWipe, JsonSecureStringValuesAreZeroedToo)
{
  {
    Armed armed;
    json_spirit::Value v(secure_string(kSecret.begin(), kSecret.end()));
    json_spirit::Value copy = v;
    json_spirit::Value moved = std::move(copy);
    ASSERT_EQ(moved.get_secure_str().size(), kSecret.size());
  }
  ASSERT_GT(freed.used, kSecret.size());
  EXPECT_FALSE(freed.contains(kSecret.substr(8, 24)));
}
