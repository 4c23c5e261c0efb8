#ifndef TESTS_SUPPORT_SERVANT_PROCESSES_H
#define TESTS_SUPPORT_SERVANT_PROCESSES_H

// The servants a test's own agent started, found by their environment, so
// a test can kill one mid-run without touching anyone else's.

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// The `starter` processes whose environment names `root` as the product
// root (VANTREL3_ROOT).
std::vector<pid_t> servants_of(const std::string& root);

}  // namespace test_support

#endif
