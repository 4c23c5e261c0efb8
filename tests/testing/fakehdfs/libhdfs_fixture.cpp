/*
 * Implements the fixture shared by the libhdfs tests. SetUp gives each test a new fake cluster
 * built from options_, and TearDown disconnects every handle registered in open_ before destroying
 * that cluster. connect sets up a builder for a named NameNode's host and RPC port; connected also
 * records each handle it gets in open_. put and get wrap a whole open, write or read loop, and
 * close, so tests move whole files in one line.
 */
#include "tests/testing/fakehdfs/libhdfs_fixture.h"

#include <fcntl.h>

#include <cerrno>

namespace fakehdfs_test {

Fake_Hdfs_Test::Fake_Hdfs_Test(int namenodes) { options_.namenodes = namenodes; }

void Fake_Hdfs_Test::SetUp() {
  // Stops the test before any cluster is built when the library failed to load, showing the
  // loader's message.
  ASSERT_TRUE(lib.error.empty()) << lib.error;
  cluster_ = std::make_unique<fakehdfs::Fake_Cluster>(options_);
}

void Fake_Hdfs_Test::TearDown() {
  // Handles are disconnected while their cluster still exists, and only then is the cluster reset.
  for (hdfsFS fs : open_) lib.hdfsDisconnect(fs);
  open_.clear();
  cluster_.reset();
}

hdfsFS Fake_Hdfs_Test::connect(const std::string& nn, const std::string& user, bool force_new) {
  const auto& node = cluster_->namenode(nn);
  hdfsBuilder* b = lib.hdfsNewBuilder();
  lib.hdfsBuilderSetNameNode(b, node.host.c_str());
  lib.hdfsBuilderSetNameNodePort(b, static_cast<tPort>(node.rpc_port));
  if (force_new) lib.hdfsBuilderSetForceNewInstance(b);
  if (!user.empty()) lib.hdfsBuilderSetUserName(b, user.c_str());
  return lib.hdfsBuilderConnect(b);
}

hdfsFS Fake_Hdfs_Test::connected(const std::string& nn, const std::string& user) {
  hdfsFS fs = connect(nn, user);
  EXPECT_NE(fs, nullptr) << "errno " << errno;
  if (fs != nullptr) open_.push_back(fs);
  return fs;
}

bool Fake_Hdfs_Test::put(hdfsFS fs, const std::string& path, const std::string& content) {
  hdfsFile f = lib.hdfsOpenFile(fs, path.c_str(), O_WRONLY, 0, 0, 0);
  if (f == nullptr) return false;
  tSize n = lib.hdfsWrite(fs, f, content.data(), static_cast<tSize>(content.size()));
  int closed = lib.hdfsCloseFile(fs, f);
  return n == static_cast<tSize>(content.size()) && closed == 0;
}

std::string Fake_Hdfs_Test::get(hdfsFS fs, const std::string& path, int chunk, int* err) {
  std::string out;
  if (err != nullptr) *err = 0;
  hdfsFile f = lib.hdfsOpenFile(fs, path.c_str(), O_RDONLY, 0, 0, 0);
  if (f == nullptr) {
    if (err != nullptr) *err = errno;
    return out;
  }
  std::string buf(static_cast<size_t>(chunk), '\0');
  for (;;) {
    tSize n = lib.hdfsRead(fs, f, &buf[0], chunk);
    // errno is saved only on a failed read, so a read that reaches the end leaves err at 0.
    if (n < 0 && err != nullptr) *err = errno;
    if (n <= 0) break;
    out.append(buf, 0, static_cast<size_t>(n));
  }
  lib.hdfsCloseFile(fs, f);
  return out;
}

}  // namespace fakehdfs_test
