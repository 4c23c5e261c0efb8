#ifndef TESTS_TESTING_FAKEHDFS_LIBHDFS_FIXTURE_H
#define TESTS_TESTING_FAKEHDFS_LIBHDFS_FIXTURE_H

// Gives each test a fresh fake cluster and libfakehdfs.so loaded the way
// the module's loader loads libhdfs.

#include "testing/fakehdfs/fake_cluster.h"
#include "testing/fakehdfs/hdfs_api.h"
#include "testing/fakehdfs/libhdfs_table.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <memory>
#include <string>
#include <vector>

namespace fakehdfs_test {

using fakehdfs::Libhdfs;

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

  const Libhdfs& lib = fakehdfs::libhdfs();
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
