#ifndef FUZZ_SUPPORT_FUZZ_ENV_H
#define FUZZ_SUPPORT_FUZZ_ENV_H

// What every harness sets up once, before its first input: the product's
// roots placed under a private temporary directory (so nothing a harness
// reaches writes to the real ones), and the log formatted as usual but
// thrown away (formatting is code under test; printing it is only noise)
// unless FUZZ_LOG is set.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Idempotent. Returns the temporary base directory, removed at exit.
const std::string& init_env();

// A fresh, empty directory below the base (made on first use, emptied on
// each call after).
std::string scratch_dir(const char* name);

// Removes everything below `dir`, keeping `dir` itself.
void empty_dir(const std::string& dir);

}  // namespace fuzz

#endif
