// The browse request ("hadoop.list") through `agent request`: HDFS paths
// of a cluster record kept by the backup server, Hive databases and tables
// and HBase namespaces and tables of the services an agent resource names,
// each listed by the real servant. Browsing only reads: a request carrying
// another operation is refused and the cluster keeps its files.

#include <gtest/gtest.h>

#include "host/json/json_text.h"
#include "testing/fakehdfs/fake_cluster.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "testing/hive/hive_peers.h"
#include "testing/zookeeper/zookeeper_fixture.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/hadoop/websvcs_agent/management_agent.h"
#include "tests/support/text_log_lines.h"

using agent_test::Agent_Run;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// The complete error object the agent prints for refused params, with "data" set to null, so
// comparisons cover every field.
Object refusal(const char* message)
{
  return Object{{"code", -32602}, {"message", message}, {"data", Value::null}};
}

// Collects the "name" of each entry in the listing's array under key, keeping the listing's order.
std::vector<std::string> names(const Value& listing, const char* key)
{
  std::vector<std::string> out;
  for (const Value& item : listing.get_obj().at(key).get_array())
    out.push_back(item.get_obj().at("name").get_str());
  return out;
}

class Browse_HDFS_Hive : public ::testing::Test {
protected:
  // hive_ is declared before hive_env_, so hive_home() is read from a Hive_Peers that has already
  // been built.
  Browse_HDFS_Hive() : hive_env_(hive_.hive_home())
  {
    fs_.cluster().write_file("/data/a", "1");
    fs_.cluster().write_file("/data/sub/b", "2");
    // The cluster record is stored under "host-browse", and requests name it through host_uuid.
    agent_.put_record("cluster", "host-browse", fs_.record());
    hive_.add_database("default", "hdfs://ns1/warehouse", {});
    hive_.add_database("hr", "hdfs://ns1/warehouse/hr.db", {"staff", "pay"});
    agent_.put_record("hive", "hive-1", hive_test::direct_record().dump());
    // The resource "res-hive" names the Hive record "hive-1" through hive_uuid.
    agent_.put_instance("res-hive", Object{{"type", "hive"}, {"hive_uuid", "hive-1"}});
  }

  Agent_Run browse(Object params) { return agent_.request("hadoop.list", Value(params)); }

  fs_test::FS_Cluster fs_;
  test_peers::Hive_Peers hive_;
  hive_test::Agent_Env hive_env_;
  mgmt_e2e::Management_Agent agent_;
};

TEST_F(Browse_HDFS_Hive, HdfsPathsAreListedAndNothingElseReachesTheServant)
{
  Agent_Run run = browse(Object{{"host_uuid", "host-browse"}, {"path", "/data"}});
  ASSERT_EQ(run.exit, 0) << run.err;
  // Only the direct children of /data are listed: the file "a" and the directory "sub", but not
  // "b" inside it.
  EXPECT_EQ(names(run.out, "files"), (std::vector<std::string>{"a", "sub"}));
  // A caller's own "env", "cluster" or "target_path" goes nowhere.
  run = browse(Object{{"host_uuid", "host-browse"}, {"path", "/data/sub"}, {"op", "ls"},
                      {"cluster", Object{{"uuid", "elsewhere"}}}, {"target_path", "/x"}});
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(names(run.out, "files"), (std::vector<std::string>{"b"}));

  struct Refused {
    Object params;
    const char* message;
  } const refused[] = {
    {Object{{"host_uuid", "host-browse"}, {"path", "/data"}, {"op", "rm"}},
     "Invalid params, browse lists only (op 'ls')"},
    {Object{{"host_uuid", "host-browse"}, {"path", "/data/a"}, {"op", "rename"}, {"target_path", "/moved"}},
     "Invalid params, browse lists only (op 'ls')"},
    {Object{{"host_uuid", "host-browse"}, {"path", "/data/sub/.."}}, "Invalid params, path must be an absolute HDFS path"},
    {Object{{"host_uuid", "host-browse"}, {"path", "data"}}, "Invalid params, path must be an absolute HDFS path"},
    {Object{{"host_uuid", "host-browse"}}, "Invalid params, path must be an absolute HDFS path"},
  };
  for (const Refused& r : refused) {
    run = browse(r.params);
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.out, Value(refusal(r.message))) << JSON_Dump(Value(r.params), false).str();
  }
  // The refused "rm" and "rename" left the cluster unchanged: /data/a is still there and /moved
  // was never made.
  EXPECT_TRUE(fs_.cluster().exists("/data"));
  EXPECT_TRUE(fs_.cluster().exists("/data/a"));
  EXPECT_FALSE(fs_.cluster().exists("/moved"));

  // No cluster to list.
  run = browse(Object{{"path", "/data"}});
  EXPECT_EQ(run.out.get_obj().at("message"), Value("Failed to collect HDFS params."));
  run = browse(Object{{"host_uuid", "no-such-cluster"}, {"path", "/data"}});
  EXPECT_EQ(run.out.get_obj().at("message"), Value("Failed to collect HDFS params."));
}

TEST_F(Browse_HDFS_Hive, HiveDatabasesAndTablesAreListed)
{
  Agent_Run run = browse(Object{{"resource_uuid", "res-hive"}});
  ASSERT_EQ(run.exit, 0) << run.err;
  // Of the databases "default" and "hr", only "hr" is listed.
  EXPECT_EQ(names(run.out, "databases"), (std::vector<std::string>{"hr"}));  // "default" left out
  run = browse(Object{{"resource_uuid", "res-hive"}, {"database", "hr"}});
  ASSERT_EQ(run.exit, 0) << run.err;
  // The tables were added as "staff", "pay" and come back as "pay", "staff".
  EXPECT_EQ(run.out, Value(Object{{"tables", Array{Object{{"name", "pay"}}, Object{{"name", "staff"}}}}}));

  run = browse(Object{{"resource_uuid", "no-such-resource"}});
  EXPECT_EQ(run.out.get_obj().at("message"), Value("Failed to get hadoop instance from resource."));
  // The instance type is matched with case: "HIVE" is not "hive".
  agent_.put_instance("res-odd", Object{{"type", "HIVE"}, {"hive_uuid", "hive-1"}});
  run = browse(Object{{"resource_uuid", "res-odd"}});
  EXPECT_EQ(run.out.get_obj().at("message"), Value("Unexpected instance ext type."));
}

// Values a request carries reach the text log escaped: a newline or an
// escape sequence in one can neither begin a line that reads as an entry
// nor reach the operator's terminal.
TEST_F(Browse_HDFS_Hive, ControlCharactersInRequestValuesCannotForgeLogLines)
{
  // The value carries CR LF, text shaped like a log entry, an ESC screen-clear sequence, BEL and
  // DEL.
  std::string const forged = "\r\n2024-01-01 00:00:00.000@LM_ERROR@forged\x1b[2J\x07\x7f";
  struct Case {
    const char* method;
    Object params;
    const char* shown;  // how the value shows in the log (or enough to find it)
  } const cases[] = {
    {"instance.logon", Object{{"name", "x" + forged}, {"user", "operator"}, {"password", "p"}},
     "'x\\r\\n2024-01-01 00:00:00.000@LM_ERROR@forged\\x1b[2J\\x07\\x7f'"},
    {"hadoop.list", Object{{"host_uuid", "host-browse"}, {"path", "/data/x" + forged}},
     "'/data/x"},
    {"hadoop.list", Object{{"resource_uuid", "res-hive"}, {"database", "hr" + forged}}, "name 'hr"},
  };
  for (const Case& c : cases) {
    // The trace names the request params in every failure report from this iteration.
    SCOPED_TRACE(JSON_Dump(Value(c.params), false).str());
    Agent_Run run = agent_.request(c.method, Value(c.params));
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_TRUE(run.logged(c.shown)) << run.err;
    // Besides the escaped value being found, unsound_log_lines must report no line of the agent's
    // stderr.
    EXPECT_EQ(test_support::unsound_log_lines(run.err), std::vector<std::string>()) << run.err;
  }
}

class Browse_HBase : public test_peers::ZooKeeper_Suite {
protected:
  // cluster_ is declared before peer_, so options() reads the directory of a fake cluster that
  // already exists; options is static because it runs inside the member initializer list.
  Browse_HBase() : peer_(options(cluster_)), peer_env_(peer_)
  {
    agent_.put_record("hbase", "hb-1", Object{{"uuid", "hb-1"}, {"cluster_uuid", "c-1"}});
    agent_.put_instance("res-hbase", Object{{"type", "hbase"}, {"hbase_uuid", "hb-1"}});
  }

  static test_peers::HBase_Peer::Options options(const fakehdfs::Fake_Cluster& cluster)
  {
    test_peers::HBase_Peer::Options o;
    o.hdfs_tree = cluster.dir() + "/tree";
    // zk_ is the ZooKeeper that the ZooKeeper_Suite base provides.
    o.zookeeper = zk_->address();
    return o;
  }

  fakehdfs::Fake_Cluster cluster_;
  test_peers::HBase_Peer peer_;
  test_peers::HBase_Peer_Env peer_env_;
  mgmt_e2e::Management_Agent agent_;
};

TEST_F(Browse_HBase, NamespacesAndTablesAreListed)
{
  // Makes namespace ns1 holding table t1, and table t0 in the default namespace.
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; create 't0', 'cf'"), 0);
  Agent_Run run = agent_.request("hadoop.list", Value(Object{{"resource_uuid", "res-hbase"}, {"type", "namespace"}}));
  ASSERT_EQ(run.exit, 0) << run.err;
  // Unlike the Hive listing, HBase's "default" namespace is listed.
  EXPECT_EQ(names(run.out, "namespaces"), (std::vector<std::string>{"default", "ns1"}));
  run = agent_.request("hadoop.list",
                       Value(Object{{"resource_uuid", "res-hbase"}, {"type", "table"}, {"namespace", "ns1"}}));
  ASSERT_EQ(run.exit, 0) << run.err;
  // Only t1 is listed for ns1; t0 belongs to "default".
  EXPECT_EQ(run.out, Value(Object{{"tables", Array{Object{{"name", "t1"}}}}}));

  run = agent_.request("hadoop.list", Value(Object{{"resource_uuid", "res-hbase"}, {"type", "table"},
                                                   {"namespace", "ns1'; drop 'x"}}));
  EXPECT_EQ(run.out, Value(refusal("Invalid params, namespace")));
  run = agent_.request("hadoop.list", Value(Object{{"resource_uuid", "res-hbase"}, {"type", "snapshot"}}));
  // Only the types "namespace" and "table" are accepted.
  EXPECT_EQ(run.out, Value(refusal("Invalid params, type must be 'namespace' or 'table'")));
}

}  // namespace
