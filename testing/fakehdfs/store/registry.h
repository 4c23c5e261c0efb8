#ifndef TESTING_FAKEHDFS_STORE_REGISTRY_H
#define TESTING_FAKEHDFS_STORE_REGISTRY_H

// How libfakehdfs finds the cluster behind a NameNode address: a registry
// directory holds one symbolic link per RPC port, "<registry>/<port>",
// pointing at the cluster directory. Ports are unique on the machine while
// the cluster helper holds them, so parallel tests never meet. The registry
// is $FAKEHDFS_REGISTRY, or "registry" beside libfakehdfs.so (the servant's
// environment is filtered, so the default must work without variables).

#include <string>

namespace fakehdfs {

std::string default_registry_for_library(const std::string& library_path);

// Cluster directory registered for `port`, or empty.
std::string registry_lookup(const std::string& registry, int port);

// Points `port` at `cluster_dir` (atomically replacing a stale entry).
bool registry_add(const std::string& registry, int port, const std::string& cluster_dir);

// Removes the entry of `port` if it still points at `cluster_dir`.
void registry_remove(const std::string& registry, int port, const std::string& cluster_dir);

}  // namespace fakehdfs

#endif
