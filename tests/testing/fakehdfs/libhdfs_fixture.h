#ifndef TESTS_TESTING_FAKEHDFS_LIBHDFS_FIXTURE_H
#define TESTS_TESTING_FAKEHDFS_LIBHDFS_FIXTURE_H

// Loads libfakehdfs.so the way the module's loader does (dlopen, then one
// dlsym per entry point) and gives each test a fresh fake cluster.

#include "testing/fakehdfs/fake_cluster.h"
#include "testing/fakehdfs/hdfs_api.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <memory>
#include <string>
#include <vector>

namespace fakehdfs_test {

#define FAKEHDFS_ENTRY_POINTS(X)                                                             \
  X(hdfsNewBuilder) X(hdfsBuilderSetNameNode) X(hdfsBuilderSetNameNodePort)                  \
  X(hdfsBuilderSetUserName) X(hdfsBuilderSetKerbTicketCachePath) X(hdfsBuilderConnect)       \
  X(hdfsBuilderConfSetStr) X(hdfsConfGetStr) X(hdfsConfStrFree) X(hdfsDisconnect)            \
  X(hdfsOpenFile) X(hdfsCloseFile) X(hdfsRead) X(hdfsSeek) X(hdfsWrite) X(hdfsFlush)         \
  X(hdfsDelete) X(hdfsCreateDirectory) X(hdfsListDirectory) X(hdfsGetPathInfo)              \
  X(hdfsFreeFileInfo) X(hdfsChown) X(hdfsChmod) X(hdfsUtime) X(hdfsExists)                   \
  X(hdfsBuilderSetForceNewInstance)

// The 26 entry points, each a pointer named after its function.
struct Libhdfs {
#define FAKEHDFS_DECLARE(name) decltype(&::name) name = nullptr;
  FAKEHDFS_ENTRY_POINTS(FAKEHDFS_DECLARE)
#undef FAKEHDFS_DECLARE
  decltype(&::fakehdfs_flush_counters) flush_counters = nullptr;
  void* handle = nullptr;
  std::string error;  // why loading failed
};

// Loaded once per process and never closed, like the module's table.
const Libhdfs& libhdfs();

class Fake_Hdfs_Test : public ::testing::Test {
protected:
  explicit Fake_Hdfs_Test(int namenodes = 1);

  void SetUp() override;
  void TearDown() override;

  // Connects to a NameNode of the cluster (null with errno on failure).
  hdfsFS connect(const std::string& nn = "nn1", const std::string& user = "alice",
                 bool force_new = true);
  // Connects and registers the connection for disconnection in TearDown.
  hdfsFS connected(const std::string& nn = "nn1", const std::string& user = "alice");

  // Writes `content` through libhdfs in one call; true on success.
  bool put(hdfsFS fs, const std::string& path, const std::string& content);
  // Reads a whole file through libhdfs in `chunk`-sized calls; stops at the
  // first failure, leaving its errno in `err` (0 when it reached the end).
  std::string get(hdfsFS fs, const std::string& path, int chunk, int* err = nullptr);

  const Libhdfs& lib = libhdfs();
  fakehdfs::Fake_Cluster::Options options_;
  std::unique_ptr<fakehdfs::Fake_Cluster> cluster_;
  std::vector<hdfsFS> open_;
};

class Fake_Hdfs_HA_Test : public Fake_Hdfs_Test {
protected:
  Fake_Hdfs_HA_Test() : Fake_Hdfs_Test(3) {}
};

}  // namespace fakehdfs_test

#endif
