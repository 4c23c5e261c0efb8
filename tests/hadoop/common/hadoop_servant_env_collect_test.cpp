// The agent side of the servant environment: from the agent's settings and
// from a cluster record (without configuration files to fetch).
#include <gtest/gtest.h>

#include "hadoop/common/hadoop_servant_env.h"
#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"
#include "tests/hadoop/common/krb5_test_env.h"
#include "tests/support/log_capture.h"

using hadoop::Servant_ENV;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Kerberos block with keytab, principal and a realm whose kdc text lists two servers, comma
// separated, one of them with a port.
Object kerberos_attrs()
{
  return Object{{"kerberos", Object{{"keytab", "hdfs.keytab"},
                                    {"principal", "hdfs@EXAMPLE.TEST"},
                                    {"udp_preference_limit", 1},
                                    {"realm", Object{{"name", "EXAMPLE.TEST"},
                                                     {"kdc", "kdc1.example.test:88,kdc2.example.test"},
                                                     {"admin_server", "kadmin.example.test"}}}}}};
}

// Cluster record with the given auth on its active namenode. auth decides the configuration
// directory and whether the Kerberos block is read at all.
Object cluster(const std::string& auth, Object extended_attrs = Object())
{
  return Object{{"uuid", "cluster-1"},
                {"active_namenode",
                 Object{{"uuid", "nn-1"}, {"auth", auth}, {"extended_attrs", std::move(extended_attrs)}}}};
}

class Collect : public ::testing::Test {
protected:
  // Path in the agent's configuration tree below the test root; core_conf_path is expected to land
  // here.
  std::string etc(const std::string& rest) const
  {
    return root_.base() + "/etc/opt/kelvora/vantrel3/agent/" + rest;
  }

  krb5_test::Root root_;
  test_support::Log_Capture log_;
};

}  // namespace

TEST_F(Collect, FromTheAgentsOwnSettings)
{
  // collect_from_agent copies the access key and the backup-server host, port and ssl flag from
  // these singletons.
  Host_Manager::instance()->access_key("agent-key");
  WebSocket_Options::instance()->host("backup.example.test");
  WebSocket_Options::instance()->port(9443);
  WebSocket_Options::instance()->ssl(true);
  Servant_ENV e;
  e.collect_from_agent();
  EXPECT_EQ(e.access_key, "agent-key");
  EXPECT_EQ(e.backupd_host, "backup.example.test");
  EXPECT_EQ(e.backupd_port, 9443);
  EXPECT_TRUE(e.backupd_ssl);
  EXPECT_EQ(e.component, "agent");
  // The agent's shared krb5.conf sits under var/hadoop and is created by the collection.
  EXPECT_EQ(e.krb5_conf, root_.var("hadoop/krb5.conf"));
  EXPECT_TRUE(krb5_test::exists(e.krb5_conf));
  {
    // Even with COMPONENT unset, the component comes out as agent.
    test_support::Scoped_Env no_component("COMPONENT", nullptr);
    Servant_ENV unnamed;
    unnamed.collect_from_agent();
    EXPECT_EQ(unnamed.component, "agent");
  }
  // Resets the singleton so the access key does not carry into later tests.
  Host_Manager::instance()->reset();
}

TEST_F(Collect, ASimpleClusterUsesTheSimpleConfigurationDirectory)
{
  // auth is compared case-sensitively. KERBEROS takes the simple path and its Kerberos attributes
  // are ignored; only lowercase kerberos selects Kerberos.
  for (const char* auth : {"simple", "KERBEROS"}) {
    Servant_ENV e;
    ASSERT_TRUE(e.collect_from_cluster_info(cluster(auth, kerberos_attrs()), 60)) << auth;
    EXPECT_EQ(e.core_conf_path, etc("servant/hadoop/conf/simple"));
    EXPECT_TRUE(e.instance_krb5_conf.empty());
    EXPECT_TRUE(e.krb5_realm.empty());
  }
  // Neither case wrote a per-cluster krb5.conf.
  EXPECT_FALSE(krb5_test::exists(root_.var("hadoop/cluster-1/krb5.conf")));
}

TEST_F(Collect, AKerberosClusterWritesItsRealmAndNamesItsFiles)
{
  Servant_ENV e;
  ASSERT_TRUE(e.collect_from_cluster_info(cluster("kerberos", kerberos_attrs()), 60));
  EXPECT_EQ(e.instance_krb5_conf, root_.var("hadoop/cluster-1/krb5.conf"));
  EXPECT_EQ(e.krb5_realm, "EXAMPLE.TEST");
  EXPECT_EQ(e.krb5_kdc, "kdc1.example.test:88,kdc2.example.test");
  EXPECT_EQ(e.core_conf_path, etc("servant/hadoop/conf/kerberos"));
  // Both the shared and the per-cluster krb5.conf get the realm. Its kdc text is split at the
  // comma into two kdc values.
  for (const std::string& file : {root_.var("hadoop/krb5.conf"), e.instance_krb5_conf})
    EXPECT_EQ(krb5_test::values(file, {"realms", "EXAMPLE.TEST", "kdc"}),
              (std::vector<std::string>{"kdc1.example.test:88", "kdc2.example.test"}))
        << file;
  // What the agent collects passes the servant's checks.
  Servant_ENV back;
  EXPECT_TRUE(back.load(Value(e.dump())));
}

TEST_F(Collect, IncompleteOrHostileRecordsAreRefused)
{
  // Cases to refuse: no namenode uuid, no active_namenode, a cluster uuid that climbs directories,
  // a realm name whose newline would open a new section, and a config_files key that climbs out of
  // the cluster directory.
  Object no_nn_uuid = cluster("simple");
  no_nn_uuid["active_namenode"].get_obj().erase("uuid");
  Object bad_uuid = cluster("simple");
  bad_uuid["uuid"] = "../../etc";
  Object bad_realm = kerberos_attrs();
  bad_realm["kerberos"].get_obj()["realm"].get_obj()["name"] = "R\n[realms]";
  Object bad_key = Object{{"config_files", Object{{"core-site.xml", "u1"}, {"../../x", "u2"}}}};
  struct Case {
    Object record;
    const char* message;
  } const cases[] = {
    {no_nn_uuid, "Failed to collect hadoop env: "},
    {Object{{"uuid", "c"}}, "Failed to collect hadoop env: "},
    {bad_uuid, "is not a plain id"},
    {cluster("kerberos", bad_realm), "Failed to add realm to krb5.conf.\n"},
    {cluster("simple", bad_key), "Refused Hadoop configuration file name '../../x'"},
  };
  for (const auto& c : cases) {
    log_.clear();
    Servant_ENV e;
    EXPECT_FALSE(e.collect_from_cluster_info(c.record, 60)) << c.message;
    EXPECT_TRUE(log_.contains(LM_ERROR, c.message)) << c.message << "\n" << log_.text();
  }
  // Nothing was fetched or written for the refused key.
  EXPECT_FALSE(log_.contains("session is NULL"));
  // No case created the cluster directory.
  EXPECT_FALSE(krb5_test::exists(root_.var("hadoop/cluster-1")));
}
