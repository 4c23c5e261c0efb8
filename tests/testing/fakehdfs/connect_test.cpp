// Connections: NameNode states, failover, the instance cache, Kerberos
// ticket caches and connection faults.

#include "tests/testing/fakehdfs/libhdfs_fixture.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace fakehdfs_test {
namespace {

using fakehdfs::Fault;

// The HA fixture has three NameNodes. With nn3 set down, the cases expect nn1 to connect and
// answer, nn2 to connect but refuse calls, and nn3 to refuse the connection, each failure giving
// FAKEHDFS_EINTERNAL.
TEST_F(Fake_Hdfs_HA_Test, StandbyAcceptsConnectionsButRefusesCallsAndDownRefusesConnections) {
  cluster_->set_state("nn3", "down");
  struct Case {
    const char* nn;
    bool connects;
    bool answers;
  } cases[] = {{"nn1", true, true}, {"nn2", true, false}, {"nn3", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nn);
    // Cleared so a failed connect is judged by the errno it sets, not one left over from an
    // earlier case.
    errno = 0;
    hdfsFS fs = connect(c.nn);
    EXPECT_EQ(fs != nullptr, c.connects);
    if (fs == nullptr) {
      EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
      continue;
    }
    hdfsFileInfo* info = lib.hdfsGetPathInfo(fs, "/");
    EXPECT_EQ(info != nullptr, c.answers);
    if (info == nullptr) {
      EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
    }
    lib.hdfsFreeFileInfo(info, 1);
    EXPECT_EQ(lib.hdfsDisconnect(fs), 0);
  }
  // A successful connect is counted per NameNode that took one, and nn3's refusal goes to its own
  // counter. nn2's refused path lookup is the single rejected call.
  EXPECT_EQ(cluster_->counter("connect.nn1"), 1);
  EXPECT_EQ(cluster_->counter("connect.nn2"), 1);
  EXPECT_EQ(cluster_->counter("connect.nn3"), 0);
  EXPECT_EQ(cluster_->counter("connect_failed.nn3"), 1);
  EXPECT_EQ(cluster_->counter("calls.rejected"), 1);
}

TEST_F(Fake_Hdfs_HA_Test, FlippingTheActiveNameNodeBreaksTheOldConnection) {
  hdfsFS old_active = connected("nn1");
  ASSERT_TRUE(put(old_active, "/data/f", "payload"));
  // Promoting nn2 demotes nn1, and the handle still bound to nn1 is not redirected, so the open
  // and the existence check through it both fail.
  cluster_->make_active("nn2");
  EXPECT_EQ(cluster_->state("nn1"), "standby");

  errno = 0;
  EXPECT_EQ(lib.hdfsOpenFile(old_active, "/data/f", O_RDONLY, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
  EXPECT_EQ(lib.hdfsExists(old_active, "/data/f"), -1);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);

  hdfsFS new_active = connected("nn2");
  EXPECT_EQ(get(new_active, "/data/f", 4), "payload");
}

TEST_F(Fake_Hdfs_Test, ConnectingToAPortWithoutClusterIsRefused) {
  hdfsBuilder* b = lib.hdfsNewBuilder();
  lib.hdfsBuilderSetNameNode(b, "localhost");
  lib.hdfsBuilderSetNameNodePort(b, 1);  // never registered
  errno = 0;
  EXPECT_EQ(lib.hdfsBuilderConnect(b), nullptr);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
}

TEST_F(Fake_Hdfs_Test, CachedInstancesAreSharedUnlessForcedNew) {
  // Without "force new instance" both handles share one file system, and
  // disconnecting either closes it for the other, as libhdfs's cache does.
  hdfsFS a = connect("nn1", "alice", false);
  hdfsFS b = connect("nn1", "alice", false);
  // Forcing a new instance gives this handle its own file system, so closing the shared one leaves
  // it working.
  hdfsFS own = connect("nn1", "alice", true);
  ASSERT_TRUE(a && b && own);
  EXPECT_EQ(lib.hdfsDisconnect(a), 0);
  EXPECT_EQ(lib.hdfsExists(b, "/"), -1);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
  EXPECT_EQ(lib.hdfsExists(own, "/"), 0);
  // Disconnecting the handle whose shared instance was already closed through a still returns 0.
  EXPECT_EQ(lib.hdfsDisconnect(b), 0);
  EXPECT_EQ(lib.hdfsDisconnect(own), 0);
}

TEST_F(Fake_Hdfs_Test, KerberosClusterNeedsATicketCacheAndUsesTheShortName) {
  cluster_->set_require_ticket_cache(true);
  errno = 0;
  // On a cluster that requires a ticket cache, a principal is refused when no cache is given.
  EXPECT_EQ(connect("nn1", "user1@TEST.REALM"), nullptr);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);

  std::string ccache = cluster_->dir() + "/ccache";
  // Creates the ticket cache file so the path handed to the builder names an existing file.
  std::ofstream(ccache) << "ticket";
  const auto& nn = cluster_->namenode("nn1");
  hdfsBuilder* b = lib.hdfsNewBuilder();
  lib.hdfsBuilderSetNameNode(b, nn.host.c_str());
  lib.hdfsBuilderSetNameNodePort(b, static_cast<tPort>(nn.rpc_port));
  lib.hdfsBuilderSetForceNewInstance(b);
  lib.hdfsBuilderSetUserName(b, "user1@TEST.REALM");
  lib.hdfsBuilderSetKerbTicketCachePath(b, ccache.c_str());
  hdfsFS fs = lib.hdfsBuilderConnect(b);
  ASSERT_NE(fs, nullptr);
  // Registered by hand because this handle was not made through connected(), so TearDown can
  // disconnect it.
  open_.push_back(fs);
  ASSERT_TRUE(put(fs, "/k/f", "x"));
  fakehdfs::Entry_Status st;
  ASSERT_TRUE(cluster_->status("/k/f", st));
  EXPECT_EQ(st.owner, "user1");
}

TEST_F(Fake_Hdfs_Test, ConnectFaultFailsOneConnection) {
  Fault f;
  f.op = "connect";
  // A fault with only its op set fires on the next connect and is then used up, so the following
  // connection succeeds and faults.fired counts one.
  std::string id = cluster_->add_fault(f);
  errno = 0;
  EXPECT_EQ(connect(), nullptr);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
  EXPECT_FALSE(cluster_->fault_pending(id));
  EXPECT_NE(connected(), nullptr);
  EXPECT_EQ(cluster_->counter("faults.fired"), 1);
}

TEST_F(Fake_Hdfs_Test, ConfigurationEntryPointsAnswerWithoutValues) {
  // Starts as a non-null sentinel, so the check below shows the call writes null rather than
  // leaving the pointer untouched.
  char* value = reinterpret_cast<char*>(1);
  EXPECT_EQ(lib.hdfsConfGetStr("dfs.replication", &value), 0);
  EXPECT_EQ(value, nullptr);
  lib.hdfsConfStrFree(value);
  hdfsBuilder* b = lib.hdfsNewBuilder();
  EXPECT_EQ(lib.hdfsBuilderConfSetStr(b, "dfs.client.use.datanode.hostname", "true"), 0);
  lib.hdfsBuilderSetNameNode(b, "localhost");
  lib.hdfsBuilderSetNameNodePort(b, static_cast<tPort>(cluster_->namenode("nn1").rpc_port));
  hdfsFS fs = lib.hdfsBuilderConnect(b);  // frees the builder
  ASSERT_NE(fs, nullptr);
  lib.hdfsDisconnect(fs);
}

}  // namespace
}  // namespace fakehdfs_test

namespace fakehdfs_test {
namespace {

TEST_F(Fake_Hdfs_Test, AControlEditThatBypassesTheCounterIsNoticedSoon) {
  hdfsFS fs = connected();
  ASSERT_EQ(lib.hdfsExists(fs, "/"), 0);
  fakehdfs::Json control = cluster_->control().raw;
  fakehdfs::Json nns = control["namenodes"];
  // Marks the first NameNode in the control file as standby while the handle stays open.
  nns.elements()[0].set("state", "standby");
  control.set("namenodes", nns);
  std::string tmp = cluster_->dir() + "/control.json.edit";
  // Written to a side file and renamed over control.json, so the file is replaced in one step and
  // never read half written.
  std::ofstream(tmp) << control.dump();
  ASSERT_EQ(std::rename(tmp.c_str(), (cluster_->dir() + "/control.json").c_str()), 0);
  // Gives the library time to notice the edit; by the next call it must see the NameNode as
  // standby.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(lib.hdfsExists(fs, "/"), -1);
  EXPECT_EQ(errno, FAKEHDFS_EINTERNAL);
}

}  // namespace
}  // namespace fakehdfs_test
