/*
 * Reads the fault switch once into a static and counts the bytes asked for across all threads in
 * one atomic total.
 */
#include "host/mtf/format/write_fault.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace MTF {
namespace format {

const char* const POOL_WRITE_FAULT_ENV = "VANTREL3_POOL_WRITE_FAULT";

namespace {

struct Fault {
  int error = 0;  // 0: no fault switched on
  std::uint64_t after = 0;
};

Fault read_fault()
{
  Fault f;
  const char* v = std::getenv(POOL_WRITE_FAULT_ENV);
  if (v == nullptr)
    return f;
  const char* colon = std::strchr(v, ':');
  if (colon == nullptr)
    return f;
  char* end = nullptr;
  unsigned long long const after = std::strtoull(colon + 1, &end, 10);
  if (end == colon + 1 || *end != '\0')
    return f;
  std::size_t const n = static_cast<std::size_t>(colon - v);
  // Any other error name leaves error 0, so even a valid count switches nothing on.
  if (n == 6 && std::strncmp(v, "ENOSPC", n) == 0)
    f.error = ENOSPC;
  else if (n == 3 && std::strncmp(v, "EIO", n) == 0)
    f.error = EIO;
  f.after = after;
  return f;
}

}  // namespace

int pool_write_fault(std::size_t size)
{
  static const Fault fault = read_fault();
  static std::atomic<std::uint64_t> written{0};
  if (fault.error == 0)
    return 0;
  // fetch_add returns the total before this write. With after 100, writes of 60 then 50 pass then
  // fail, since 60+50 > 100; failing writes still add to the total.
  if (written.fetch_add(size) + size > fault.after)
    return fault.error;
  return 0;
}

}  // namespace format
}  // namespace MTF
