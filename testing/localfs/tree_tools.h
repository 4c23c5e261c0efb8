#ifndef TESTING_LOCALFS_TREE_TOOLS_H
#define TESTING_LOCALFS_TREE_TOOLS_H

// Building and comparing local directory trees for backup-set tests and
// benchmarks.

#include <cstdint>
#include <map>
#include <string>

namespace localfs {

// Creates (or replaces) a file of `size` bytes, the same bytes for the same
// seed: stretches of repeated text (which compress) and of pseudo-random
// bytes (which do not). Parents must exist. False on a write failure.
bool write_file(const std::string& path, std::uint64_t size, std::uint32_t seed);

// Every entry below `root` by its path relative to it, with a description:
// kind, permission bits, size and the XXH3-64 of a file's content, a link's
// target, and with `times` the modification time (directories included).
std::map<std::string, std::string> describe_tree(const std::string& root, bool times);

// Total bytes of the regular files below `root`.
std::uint64_t tree_bytes(const std::string& root);

}  // namespace localfs

#endif
