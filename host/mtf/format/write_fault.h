#ifndef HOST_MTF_FORMAT_WRITE_FAULT_H
#define HOST_MTF_FORMAT_WRITE_FAULT_H

// A fault switch in the set files' writer, for tests that need a pool whose
// disk fills up or fails part way (they run as root, so file modes cannot
// make one). The environment variable VANTREL3_POOL_WRITE_FAULT, read once
// at the first write, holds "ENOSPC:<bytes>" or "EIO:<bytes>": once this
// process has written <bytes> bytes to set files, every further write fails
// with that error. Unset (or unreadable), nothing ever fails.

#include <cstddef>

namespace MTF {
namespace format {

extern const char* const POOL_WRITE_FAULT_ENV;

// 0 when a write of `size` bytes may go ahead (and counts it); otherwise the
// errno it must fail with.
int pool_write_fault(std::size_t size);

}  // namespace format
}  // namespace MTF

#endif
