#ifndef TESTS_HADOOP_SERVANT_SET_CONTENTS_H
#define TESTS_HADOOP_SERVANT_SET_CONTENTS_H

// What a backup set holds, read back in the test's own process with the
// backup-set reader over the local file system, and deterministic contents
// to put into one.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/hadoop/servant/servant_requests.h"

namespace servant_test {

// The regular files of the set with sequence number `seq`, written by
// `channels` channels, restored into the new directory `dst`: path relative
// to `dst` -> content. A failed read is a test failure.
std::map<std::string, std::string> read_set(const Set_Place& place, std::uint32_t seq, std::size_t channels,
                                            const std::string& dst);

// Expects `files` to hold exactly `expected` (contents compared without
// printing them).
void expect_files(const std::map<std::string, std::string>& expected,
                  const std::map<std::string, std::string>& files);

// Deterministic bytes that do not repeat within a buffer.
std::string pattern(std::size_t size, unsigned seed);

// A local file's bytes (empty when it cannot be read), and the file
// replaced by `bytes`: a set's data file, damaged or repaired.
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);

// A set's data file `intact` damaged at byte `at`: cut short there, and
// with one bit flipped there.
struct Damaged_Copy {
  const char* what;
  std::string bytes;
};
std::vector<Damaged_Copy> damaged_copies(const std::string& intact, std::size_t at);

}  // namespace servant_test

#endif
