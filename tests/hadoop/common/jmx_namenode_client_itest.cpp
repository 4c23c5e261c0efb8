// The NameNode JMX client against the NameNode HTTP peer: capacities, live
// DataNodes, snapshot information, start-up progress and memory, the HA
// state, and the failures the callers see.

#include <gtest/gtest.h>

#include <string>

#include "hadoop/common/jmx_namenode_client.h"
#include "testing/fakehdfs/store/json.h"
#include "tests/hadoop/common/namenode_peer_fixture.h"
#include "tests/support/log_capture.h"

using json_spirit::Object;
using json_spirit::Value;
using namenode_test::NameNode_Peer_Cluster;
using namenode_test::Transport;

namespace {

// Parameterized over transports. The constructor gives the fake cluster fixed capacity and
// DataNode counts, which the first test reads back through the JMX beans.
class JMX_Client : public ::testing::TestWithParam<Transport> {
protected:
  // Two NameNodes: in these tests nn1 answers as active and nn2 as standby.
  JMX_Client() : peers_(2, GetParam())
  {
    peers_.cluster().update_control([](fakehdfs::Json& j) {
      fakehdfs::Json cap = fakehdfs::Json::object();
      // Both capacities exceed 32 bits, which is why the test reads them with get_int64.
      cap.set("total", static_cast<int64_t>(5000000000LL));
      cap.set("remaining", static_cast<int64_t>(1250000000LL));
      j.set("capacity", cap);
      // The datanodes object is read, two counts are changed and the object is written back whole.
      fakehdfs::Json dn = j["datanodes"];
      dn.set("live", 3);
      dn.set("dead", 1);
      j.set("datanodes", dn);
    });
  }

  NameNode_Peer_Cluster peers_;
  test_support::Log_Capture log_;
};

TEST_P(JMX_Client, ReadsWhatTheBackupAndRestoreHandlersNeed)
{
  JMX_NameNode_Client jmx;
  // init takes the description of one NameNode; every call below goes to nn1.
  ASSERT_TRUE(jmx.init(peers_.cluster_info("nn1")));

  Object state;
  ASSERT_TRUE(jmx.get_fs_name_system_state(state));
  EXPECT_EQ(state.at("CapacityTotal").get_int64(), 5000000000LL);
  EXPECT_EQ(state.at("CapacityRemaining").get_int64(), 1250000000LL);
  // SnapshotStats arrives as JSON text and is handed on parsed.
  ASSERT_EQ(state.at("SnapshotStats").type(), json_spirit::obj_type);
  // No snapshots exist in this test, so the count is 0.
  EXPECT_EQ(state.at("SnapshotStats").get_obj().at("Snapshots").get_int64(), 0);

  Object fsn;
  ASSERT_TRUE(jmx.get_fs_name_system(fsn));
  EXPECT_EQ(fsn.at("NumLiveDataNodes").get_int(), 3);
  EXPECT_EQ(fsn.at("tag.Hostname").get_str(), "localhost");
  // For nn1, is_active gives the same answer whether it is handed the fetched object or nullptr.
  EXPECT_TRUE(jmx.is_active(&fsn));
  EXPECT_TRUE(jmx.is_active(nullptr));

  Object info;
  ASSERT_TRUE(jmx.get_namenode_info(info));
  // NAMENODE_INFO_LIST is walked up to its nullptr end. Every key in it must arrive already
  // parsed, not as a string.
  for (const char* const* key = NAMENODE_INFO_LIST; *key != nullptr; ++key) {
    SCOPED_TRACE(*key);
    EXPECT_NE(info.at(*key).type(), json_spirit::str_type);
  }
  // Three live nodes and one dead node match the counts set in the constructor.
  EXPECT_EQ(info.at("LiveNodes").get_obj().size(), 3u);
  EXPECT_EQ(info.at("DeadNodes").get_obj().size(), 1u);
  EXPECT_EQ(info.at("Version").type(), json_spirit::str_type);  // not in the list: as sent

  Object status;
  ASSERT_TRUE(jmx.get_namenode_status(status));
  EXPECT_EQ(status.at("State").get_str(), "active");

  Object progress;
  ASSERT_TRUE(jmx.get_startup_progress(progress));
  EXPECT_EQ(progress.at("phases").get_array().size(), 4u);

  Object memory;
  ASSERT_TRUE(jmx.get_memory_info(memory));
  EXPECT_EQ(memory.at("HeapMemoryUsage").type(), json_spirit::obj_type);

  // Under SPNEGO, every request the HTTP peer saw carried Negotiate and was made as hdfs.
  if (GetParam() == Transport::SPNEGO) {
    for (const auto& r : peers_.http().requests()) {
      EXPECT_EQ(r.authorization, "Negotiate") << r.target;
      EXPECT_EQ(r.user, "hdfs") << r.target;
    }
  }
}

TEST_P(JMX_Client, SnapshotInfoAsObjectAndRecord)
{
  peers_.cluster().make_dir("/data/x");
  peers_.cluster().make_dir("/logs");
  // Both directories become snapshottable, but only /data gets snapshots, two of them.
  peers_.cluster().allow_snapshot("/data");
  peers_.cluster().allow_snapshot("/logs");
  peers_.cluster().create_snapshot("/data", "s1");
  peers_.cluster().create_snapshot("/data", "s2");

  JMX_NameNode_Client jmx;
  ASSERT_TRUE(jmx.init(peers_.cluster_info("nn1")));
  Object bean;
  // The Object overload returns the bean's Snapshots array as sent.
  ASSERT_TRUE(jmx.get_snapshot_info(bean));
  EXPECT_EQ(bean.at("Snapshots").get_array().size(), 2u);

  NameNode_Snapshot_Info snap;
  snap.snapshots.resize(5);  // replaced, not appended to
  ASSERT_TRUE(jmx.get_snapshot_info(snap));
  ASSERT_EQ(snap.snapshottable_dirs.size(), 2u);
  // The order of directories is not fixed, so /data is found by its path.
  const NameNode_Snapshot_Info::Snapshottable_Dir* data = nullptr;
  for (const auto& d : snap.snapshottable_dirs) {
    if (d.path == "/data")
      data = &d;
  }
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->snapshot_number, 2);
  EXPECT_GT(data->modification_time, 0);
  ASSERT_EQ(snap.snapshots.size(), 2u);
  for (const auto& s : snap.snapshots) {
    EXPECT_TRUE(s.id == "s1" || s.id == "s2") << s.id;
    // Each snapshot's dir is its root's .snapshot directory joined with the id.
    EXPECT_EQ(s.dir, "/data/.snapshot/" + s.id);
  }
}

// Runs every TEST_P once per transport, with the test names made by transport_param_name.
INSTANTIATE_TEST_SUITE_P(Transports, JMX_Client, namenode_test::all_transports(), namenode_test::transport_param_name);

class JMX_Client_Plain : public ::testing::Test {
protected:
  // Uses the default transport.
  JMX_Client_Plain() : peers_(2) {}

  NameNode_Peer_Cluster peers_;
  test_support::Log_Capture log_;
};

TEST_F(JMX_Client_Plain, BeansTheNameNodeDoesNotPublish)
{
  JMX_NameNode_Client jmx;
  ASSERT_TRUE(jmx.init(peers_.cluster_info("nn1")));

  // A NameNode bean that is not there: success, the caller's object as it was.
  Object kept{{"kept", true}};
  EXPECT_TRUE(jmx.execute_nn_web("NoSuchBean", kept));
  EXPECT_EQ(kept, (Object{{"kept", true}}));
  // Hiding NameNodeInfo behaves the same way for get_namenode_info: true, with the object
  // untouched.
  peers_.http().hide_beans({"Hadoop:service=NameNode,name=NameNodeInfo"});
  EXPECT_TRUE(jmx.get_namenode_info(kept));
  EXPECT_EQ(kept, (Object{{"kept", true}}));

  // The JVM's memory bean always exists; an answer without it is a failure.
  peers_.http().hide_beans({"java.lang:type=Memory"});
  Object memory{{"kept", true}};
  EXPECT_FALSE(jmx.get_memory_info(memory));
  EXPECT_EQ(memory, (Object{{"kept", true}}));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to get memory info: \"beans\" is empty.\n"));
}

TEST_F(JMX_Client_Plain, StandbyAndFailingNameNodes)
{
  JMX_NameNode_Client standby;
  ASSERT_TRUE(standby.init(peers_.cluster_info("nn2")));
  // nn2 is standby, so is_active is false. An object without tag.HAState also gives false.
  EXPECT_FALSE(standby.is_active(nullptr));
  Object no_state{{"tag.Hostname", "localhost"}};
  EXPECT_FALSE(standby.is_active(&no_state));
  Object fsn;
  ASSERT_TRUE(standby.get_fs_name_system(fsn));
  EXPECT_EQ(fsn.at("tag.HAState").get_str(), "standby");

  fakehdfs::Namenode_Http_Peer::Refusal refusal;
  refusal.status = 500;
  // A 500 on both JMX and STARTUPPROGRESS makes each getter below fail and log. out stays empty
  // through all three failures.
  peers_.http().refuse("JMX", refusal);
  peers_.http().refuse("STARTUPPROGRESS", refusal);
  JMX_NameNode_Client jmx;
  ASSERT_TRUE(jmx.init(peers_.cluster_info("nn1")));
  Object out;
  EXPECT_FALSE(jmx.get_fs_name_system(out));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to get FSNamesystem info, result = {\"RemoteException\""));
  EXPECT_FALSE(jmx.get_memory_info(out));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to get memory info.\n"));
  EXPECT_FALSE(jmx.get_startup_progress(out));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to get startup progress\n"));
  // With JMX refused, is_active cannot learn the state and returns false.
  EXPECT_FALSE(jmx.is_active(nullptr));
  EXPECT_TRUE(out.empty());

  // Once nn1 is marked down, lifting the refusals still does not make it active.
  peers_.cluster().set_state("nn1", "down");
  peers_.http().clear_refusals();
  EXPECT_FALSE(jmx.is_active(nullptr));
}

TEST_F(JMX_Client_Plain, UnconnectedClientsFailTheirChecks)
{
  JMX_NameNode_Client jmx;
  Object out;
  // Without init every getter fails. Both the missing client and a null method are logged at
  // emergency level.
  EXPECT_FALSE(jmx.get_fs_name_system(out));
  EXPECT_FALSE(jmx.get_memory_info(out));
  EXPECT_FALSE(jmx.get_startup_progress(out));
  EXPECT_FALSE(jmx.execute_nn_web(nullptr, out));
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "cli_ is NULL:\n"));
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "method is NULL:\n"));

  // An auth type without a client: init reports it at debug level.
  Cluster_Info info = peers_.cluster_info("nn1");
  // digest has no client type, so init fails, logs at debug level and sends no request.
  info.auth = "digest";
  EXPECT_FALSE(jmx.init(info));
  EXPECT_TRUE(log_.contains(LM_DEBUG, "Failed to init JMX_NameNode_Client.\n"));
  EXPECT_TRUE(peers_.http().requests().empty());
}

}  // namespace
