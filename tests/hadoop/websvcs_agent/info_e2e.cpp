// "hadoop.info" and "hadoop.krb.cache" through `agent request`: the summary
// and detailed forms against a cluster of two NameNodes whose second is
// the active one, over plain HTTP, TLS and SPNEGO (real KDC); and the
// removal of one cluster's credential caches.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "host/http/tls_options.h"
#include "host/json/json_file.h"
#include "host/util/mkdir_p.h"
#include "tests/hadoop/common/namenode_peer_fixture.h"
#include "tests/hadoop/websvcs_agent/management_agent.h"
#include "tests/support/scoped_env.h"

using agent_test::Agent_Run;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using namenode_test::Transport;

namespace {

// True when stat succeeds, whether the path is a file or a directory; stat follows symbolic links.
bool exists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Reads the whole file as bytes; a file that cannot be opened gives the empty string.
std::string read_file(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Info_Request : public ::testing::TestWithParam<Transport> {
protected:
  // Two NameNodes are served over the transport under test; members are built in declaration
  // order, so COMPONENT is set after nn_ and before agent_.
  Info_Request() : nn_(2, GetParam()), component_("COMPONENT", "agent")
  {
    // nn1 answers as a standby: the handler must find nn2.
    nn_.cluster().set_state("nn1", "standby");
    // nn2 is the only active NameNode, so the info must describe nn2.
    nn_.cluster().set_state("nn2", "active");
    nn_.cluster().write_file("/data/f", "x");
    // One snapshot on /data; the detailed form must list exactly one snapshot and one
    // snapshottable directory.
    nn_.cluster().allow_snapshot("/data");
    nn_.cluster().create_snapshot("/data", "s1");
    if (GetParam() == Transport::TLS)
      agent_.trust(HTTP_TLS_Options::defaults().ca_file);
    if (GetParam() == Transport::SPNEGO) {
      // The agent fetches the NameNode's keytab from the backup server.
      std::string const keytab = read_file(nn_.kdc()->path("hdfs.keytab"));
      // The keytab is stored under "<cluster uuid>.keytab".
      EXPECT_TRUE(agent_.backupd().put_file(nn_.uuid() + ".keytab", keytab)) << agent_.backupd().error();
    }
  }

  // A null scope leaves the key out, which asks for the detailed document.
  Object params(const char* scope) const
  {
    Object p = nn_.record();
    if (scope != nullptr)
      p["scope"] = scope;
    return p;
  }

  namenode_test::NameNode_Peer_Cluster nn_;
  // The cluster fixture runs its own process as the backup server; the
  // agent is an agent.
  test_support::Scoped_Env component_;
  mgmt_e2e::Management_Agent agent_;
};

TEST_P(Info_Request, SummaryAndDetailedDescribeTheActiveNameNode)
{
  Agent_Run run = agent_.request("hadoop.info", Value(params("summary")));
  ASSERT_EQ(run.exit, 0) << run.err;
  const Object& overview = run.out.get_obj().at("overview").get_obj();
  // The summary has only the "overview" key, and that holds six fields.
  EXPECT_EQ(run.out.get_obj().size(), 1u);
  EXPECT_EQ(overview.size(), 6u);
  EXPECT_EQ(overview.at("active_namenode"), Value(nn_.namenode("nn2")));
  EXPECT_EQ(overview.at("version").type(), json_spirit::str_type);
  EXPECT_EQ(overview.at("cluster_id").type(), json_spirit::str_type);
  EXPECT_EQ(overview.at("num_live_datanodes").type(), json_spirit::int_type);
  Value cache;
  // The per-cluster cache file now records nn2's uuid as the latest active NameNode.
  ASSERT_TRUE(load_json(nn_.cache_path(), cache, 0));
  EXPECT_EQ(cache, Value(Object{{"latest_active_nn", "nn2-uuid"}}));

  // Without a scope: the detailed document.
  run = agent_.request("hadoop.info", Value(params(nullptr)));
  ASSERT_EQ(run.exit, 0) << run.err;
  const Object& detailed = run.out.get_obj();
  // The detailed document has seven keys, and its overview repeats the same namenode_status.
  EXPECT_EQ(detailed.size(), 7u);
  const Object& status = detailed.at("namenode_status").get_obj();
  EXPECT_EQ(status.at("state"), Value("active"));
  EXPECT_EQ(status.at("role"), Value("NameNode"));
  EXPECT_EQ(detailed.at("overview").get_obj().at("namenode_status"), Value(status));
  EXPECT_EQ(detailed.at("overview").get_obj().at("active_namenode"), Value(nn_.namenode("nn2")));
  EXPECT_EQ(detailed.at("live_datanodes").type(), json_spirit::obj_type);
  ASSERT_EQ(detailed.at("snapshots").type(), json_spirit::array_type);
  EXPECT_EQ(detailed.at("snapshots").get_array().size(), 1u);
  EXPECT_EQ(detailed.at("snapshot_table_directories").get_array().size(), 1u);

  if (GetParam() == Transport::SPNEGO) {
    // The REST principal's credentials are cached for the cluster, and
    // "hadoop.krb.cache" drops them again.
    EXPECT_TRUE(exists(agent_.cluster_file(nn_.uuid(), "http.ccache")));
    // Only the REST credential cache goes; krb5.conf in the same directory stays.
    run = agent_.request("hadoop.krb.cache", Value(Object{{"action", "remove"}, {"cluster_uuid", nn_.uuid()}}));
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_FALSE(exists(agent_.cluster_file(nn_.uuid(), "http.ccache")));
    EXPECT_TRUE(exists(agent_.cluster_file(nn_.uuid(), "krb5.conf")));
  }
}

TEST_P(Info_Request, NoActiveNameNodeIsAnInternalError)
{
  // With both NameNodes standby there is no active one to describe.
  nn_.cluster().set_state("nn2", "standby");
  Agent_Run run = agent_.request("hadoop.info", Value(params("summary")));
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out.get_obj().at("code"), Value(-32603));
  EXPECT_EQ(run.out.get_obj().at("message"),
            Value("Failed to get Hadoop summary info, cluster_uuid=" + nn_.uuid()));
}

// One instance of each test runs per transport, named by transport_param_name.
INSTANTIATE_TEST_SUITE_P(Transports, Info_Request, namenode_test::all_transports(),
                         namenode_test::transport_param_name);

class Agent_Request : public ::testing::Test {
protected:
  // Creates var_dir/hadoop/<cluster> with mode 0750 and writes "cache" into the file; an ASSERT
  // failure here returns only from this helper.
  void touch(const std::string& cluster, const std::string& file)
  {
    ASSERT_EQ(mkdir_p(agent_.root().var_dir() + "/hadoop/" + cluster, 0750), 0);
    std::ofstream(agent_.cluster_file(cluster, file)) << "cache";
  }

  mgmt_e2e::Management_Agent agent_;
};

TEST_F(Agent_Request, KrbCacheRemovesBothCachesOfThatClusterAndNothingElse)
{
  // c1 holds both caches plus two files that must stay; c2 holds both caches, which must stay too.
  for (const char* file : {"http.ccache", "hdfs.ccache", "krb5.conf", "other.ccache"})
    touch("c1", file);
  touch("c2", "http.ccache");
  touch("c2", "hdfs.ccache");

  // Another action, or a uuid that climbs out of the cluster directories,
  // removes nothing.
  struct Refused {
    Object params;
    const char* message;
  } const refused[] = {
    {Object{{"action", "Remove"}, {"cluster_uuid", "c1"}}, "Unknown action on 'hadoop.krb.cache' request"},
    {Object{{"action", "remove"}, {"cluster_uuid", ""}}, "Invalid requests"},
    {Object{{"action", "remove"}, {"cluster_uuid", "../hadoop/c1"}}, "Invalid requests"},
    {Object{{"action", "remove"}, {"cluster_uuid", 7}}, "Invalid requests"},
  };
  for (const Refused& r : refused) {
    Agent_Run run = agent_.request("hadoop.krb.cache", Value(r.params));
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.out, Value(Object{{"code", -32602}, {"message", r.message}, {"data", Value::null}}));
    // After every refusal, c1's cache is still in place.
    EXPECT_TRUE(exists(agent_.cluster_file("c1", "http.ccache")));
  }

  Agent_Run run = agent_.request("hadoop.krb.cache", Value(Object{{"action", "remove"}, {"cluster_uuid", "c1"}}));
  EXPECT_EQ(run.exit, 0) << run.err;
  // A successful removal answers with a null result.
  EXPECT_TRUE(run.out.is_null());
  EXPECT_FALSE(exists(agent_.cluster_file("c1", "http.ccache")));
  EXPECT_FALSE(exists(agent_.cluster_file("c1", "hdfs.ccache")));
  // Only http.ccache and hdfs.ccache of c1 are removed; the other files of c1 and all of c2
  // remain.
  EXPECT_TRUE(exists(agent_.cluster_file("c1", "krb5.conf")));
  EXPECT_TRUE(exists(agent_.cluster_file("c1", "other.ccache")));
  EXPECT_TRUE(exists(agent_.cluster_file("c2", "http.ccache")));
  EXPECT_TRUE(exists(agent_.cluster_file("c2", "hdfs.ccache")));

  // Nothing left to remove is no failure.
  run = agent_.request("hadoop.krb.cache", Value(Object{{"action", "remove"}, {"cluster_uuid", "c1"}}));
  EXPECT_EQ(run.exit, 0) << run.err;
}

TEST_F(Agent_Request, TheProxyInstanceIsReportedAndTakesAnyLogon)
{
  // A probe reports exactly one instance, the proxy, with its state "enabled".
  Agent_Run run = agent_.request("instance.probe", Value(Object()));
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, Value(Object{{"instances", Array{Object{{"handler", "Hadoop"},
                                                             {"type", "hadoop"},
                                                             {"name", "Hadoop_Proxy"},
                                                             {"uuid", ""},
                                                             {"options", Object{{"is_proxy", true}}},
                                                             {"logon_options", Array()},
                                                             {"state", "enabled"}}}}}));
  char const password[] = "pw-never-shown-417";
  run = agent_.request("instance.logon",
                       Value(Object{{"name", "Hadoop_Proxy"}, {"user", "operator"}, {"password", password}}));
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, Value(Object{{"code", 0}}));
  // The password must not appear anywhere in the agent's log output.
  EXPECT_FALSE(run.logged(password));
  // Logon to any other instance name is refused as -32602, and the password still stays out of the
  // log.
  run = agent_.request("instance.logon", Value(Object{{"name", "Other"}, {"user", "u"}, {"password", password}}));
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out.get_obj().at("code"), Value(-32602));
  EXPECT_FALSE(run.logged(password));
}

}  // namespace
