// fakehdfs_peers: a whole fake cluster from one program, as scripts use it.

#include "testing/fakehdfs/libhdfs_table.h"
#include "testing/fakehdfs/store/json.h"
#include "testing/namenode_http/child_process.h"
#include "tests/testing/namenode_http/http_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#ifndef FAKEHDFS_PEERS_PROGRAM
#error "FAKEHDFS_PEERS_PROGRAM must name the fakehdfs_peers program"
#endif

namespace fakehdfs_test {
namespace {

using fakehdfs::Json;

TEST(Fakehdfs_Peers, ServesRpcAndHttpUntilItsInputEnds) {
  const char* tmp = std::getenv("TMPDIR");
  std::string parent = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  fakehdfs::Child_Process peers({FAKEHDFS_PEERS_PROGRAM, "--namenodes", "2", "--parent", parent},
                                parent + "/fakehdfs_peers_itest.stderr");
  std::string line;
  ASSERT_TRUE(peers.read_line(line, 60000));
  Json out;
  ASSERT_TRUE(Json::parse(line, out)) << line;
  std::string dir = out["cluster"].as_string();
  ASSERT_EQ(out["namenodes"].elements().size(), 2u);
  const Json& nn2 = out["namenodes"].elements()[1];

  Answer jmx = http("GET", "http://" + nn2["host"].as_string() + ":" +
                               std::to_string(nn2["http_port"].as_int()) +
                               "/jmx?qry=Hadoop:service=NameNode,name=FSNamesystem");
  EXPECT_EQ(jmx.json()["beans"].elements()[0]["tag.HAState"].as_string(), "standby");

  const fakehdfs::Libhdfs& lib = fakehdfs::libhdfs();
  ASSERT_TRUE(lib.error.empty()) << lib.error;
  hdfsBuilder* b = lib.hdfsNewBuilder();
  lib.hdfsBuilderSetNameNode(b, nn2["host"].as_string().c_str());
  lib.hdfsBuilderSetNameNodePort(b, static_cast<tPort>(nn2["rpc_port"].as_int()));
  hdfsFS fs = lib.hdfsBuilderConnect(b);
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(lib.hdfsExists(fs, "/"), -1);  // standby
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
  lib.hdfsDisconnect(fs);

  peers.close_input();
  EXPECT_EQ(peers.wait_exit(30000), 0);
  struct stat st;
  EXPECT_NE(::stat(dir.c_str(), &st), 0);  // removed on the way out
}

}  // namespace
}  // namespace fakehdfs_test
