// Choosing a lister from the installation's hbase-site.xml, and the
// ZooKeeper lister against a real ZooKeeper server that the `hbase`
// stand-in mirrors its namespaces and tables into.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "hadoop/hbase_client/lister_factory.h"
#include "hadoop/hbase_client/shell_client.h"
#include "hadoop/hbase_client/zk_lister.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "testing/peer_support/loopback.h"
#include "testing/zookeeper/zookeeper_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

namespace {

using Names = std::vector<std::string>;

// Sorts a listing when one is present, so comparisons do not depend on the order the lister
// returns names in; nullopt passes through unchanged.
std::optional<Names> sorted(std::optional<Names> names)
{
  if (names)
    std::sort(names->begin(), names->end());
  return names;
}

class HBase_Lister_Test : public test_peers::ZooKeeper_Suite {
protected:
  // Members are built in declaration order, so peer_ exists before the three Scoped_Env members
  // read its homes. They point HBASE_HOME, JAVA_HOME and HADOOP_HOME at the peer's installation
  // for the life of the fixture.
  HBase_Lister_Test()
    : peer_(options()), home_("HBASE_HOME", peer_.home()), java_("JAVA_HOME", peer_.java_home()),
      hadoop_("HADOOP_HOME", peer_.hadoop_home())
  {
  }

  // Static because it runs in the initializer list before the fixture exists; zk_ is the suite's
  // shared server, which the peer mirrors into.
  static test_peers::HBase_Peer::Options options()
  {
    test_peers::HBase_Peer::Options o;
    o.zookeeper = zk_->address();
    return o;
  }

  test_peers::HBase_Peer peer_;
  test_support::Scoped_Env home_;
  test_support::Scoped_Env java_;
  test_support::Scoped_Env hadoop_;
  // Passed to Lister_Factory::create as it stands; the fixture sets none of its fields.
  hbase::Info info_;
};

TEST_F(HBase_Lister_Test, ZooKeeperListsTheMirroredNames)
{
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create_namespace 'ns2'; create 'ns1:t1', 'cf'; "
                        "create 'ns1:t2', 'cf'; create 'ns2:t3', 'cf'; create 't4', 'cf'"),
            0);
  // Clearing the invocation log after setup lets the final expectation show that listing through
  // ZooKeeper runs no shell.
  peer_.clear_invocations();
  std::unique_ptr<hbase::Lister> lister = hbase::Lister_Factory::create(info_, hbase::Lister_Factory::ZK);
  ASSERT_NE(dynamic_cast<hbase::ZK_Client*>(lister.get()), nullptr);
  // The built-in default and hbase namespaces are listed along with the created ones.
  EXPECT_EQ(sorted(lister->list_namespace()), (Names{"default", "hbase", "ns1", "ns2"}));
  EXPECT_EQ(sorted(lister->list_table("ns1")), (Names{"t1", "t2"}));
  // An empty namespace lists every user table. Tables in default appear bare and the others carry
  // their namespace prefix, while a named namespace lists bare table names.
  EXPECT_EQ(sorted(lister->list_table("")), (Names{"ns1:t1", "ns1:t2", "ns2:t3", "t4"}));
  EXPECT_EQ(lister->list_table("default"), Names{"t4"});
  // An unknown namespace gives an empty list here, not nullopt, unlike the shell client.
  EXPECT_EQ(lister->list_table("ns3"), Names{});
  EXPECT_TRUE(peer_.invocations().empty());  // no shell was run

  // With a root znode that does not exist, the namespace listing fails with nullopt instead of
  // giving an empty list.
  hbase::ZK_Client other_root({ACE_INET_Addr(zk_->port(), "127.0.0.1")}, "/nosuch", nullptr,
                              std::chrono::seconds(1), std::chrono::seconds(10), std::chrono::seconds(30), 3);
  EXPECT_EQ(other_root.list_namespace(), std::nullopt);
}

TEST_F(HBase_Lister_Test, TheSiteFileDecidesTheLister)
{
  test_support::Log_Capture log;
  // Each case writes a fresh hbase-site.xml, then checks which concrete lister the factory builds
  // and, where a message is set, what was logged. Kerberos forces the shell even when ZooKeeper is
  // asked for, and the authentication value is matched case-sensitively. A missing authentication
  // setting keeps the requested type. Named hosts and the ports 0 and 70000 are dropped from the
  // quorum, and no usable host or no quorum gives no lister.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> site;
    hbase::Lister_Factory::Type type;
    const char* made;  // "zk", "shell" or "none"
    const char* logged;
  } const cases[] = {
    {"kerberos forces the shell", {{"hbase.security.authentication", "kerberos"}, {"hbase.zookeeper.quorum", zk_->address()}},
     hbase::Lister_Factory::ZK, "shell", ""},
    {"upper case is refused", {{"hbase.security.authentication", "KERBEROS"}}, hbase::Lister_Factory::SHELL, "none",
     "Unsupported authentication type: KERBEROS.\n"},
    {"no authentication keeps the type", {{"hbase.zookeeper.quorum", "10.0.0.1:2181,10.0.0.2:2181,localhost:2182"}},
     hbase::Lister_Factory::ZK, "zk", "Failed to get authentication type.\n"},
    {"named hosts are not used", {{"hbase.security.authentication", "simple"}, {"hbase.zookeeper.quorum", "zk1.example:2181"}},
     hbase::Lister_Factory::ZK, "none", "There is no available ZooKeeper host.\n"},
    {"ports out of range are dropped",
     {{"hbase.security.authentication", "simple"}, {"hbase.zookeeper.quorum", "10.0.0.1:0,10.0.0.1:70000"}},
     hbase::Lister_Factory::ZK, "none", "There is no available ZooKeeper host.\n"},
    {"no quorum", {{"hbase.security.authentication", "simple"}}, hbase::Lister_Factory::ZK, "none",
     "Failed to get zookeeper quorum.\n"},
    {"shell asked for", {{"hbase.security.authentication", "simple"}}, hbase::Lister_Factory::SHELL, "shell", ""},
  };
  for (const Case& c : cases) {
    peer_.write_site(c.site);
    std::unique_ptr<hbase::Lister> lister = hbase::Lister_Factory::create(info_, c.type);
    std::string const made = dynamic_cast<hbase::ZK_Client*>(lister.get()) != nullptr          ? "zk"
                             : dynamic_cast<hbase::shell::Client*>(lister.get()) != nullptr ? "shell"
                                                                                              : "none";
    EXPECT_EQ(made, c.made) << c.name;
    // The capture is shared by all cases, so this only asks that the message has appeared by this
    // point.
    if (*c.logged != '\0') {
      EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
  }
  // With HBASE_HOME pointing at a missing directory there is no site file, and then no lister is
  // made even when the shell is asked for.
  test_support::Scoped_Env no_site("HBASE_HOME", "/nonexistent");
  EXPECT_EQ(hbase::Lister_Factory::create(info_, hbase::Lister_Factory::SHELL), nullptr);
  EXPECT_TRUE(log.contains("Failed to parse hbase-site.xml.\n"));
}

TEST_F(HBase_Lister_Test, AnUnreachableEnsembleGivesNoAnswerWithinTheConnectTimeOut)
{
  test_support::Log_Capture log;
  // A free loopback port on which nothing listens, so every connection attempt is refused.
  hbase::ZK_Client lister({ACE_INET_Addr(test_peers::free_loopback_port(false), "127.0.0.1")}, "/hbase", nullptr,
                          std::chrono::seconds(1), std::chrono::seconds(10), std::chrono::seconds(30), 3);
  EXPECT_EQ(lister.list_namespace(), std::nullopt);
  EXPECT_EQ(log.count("Failed to connect to ZooKeeper "), 1u) << log.text();  // no retry without a connection
}

}  // namespace
