// agent servant METHOD PARAMS: the whole road, agent -> host servant call
// -> starter -> module handler, against the NameNode HTTP peer.
#include <gtest/gtest.h>

#include <future>

#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/host/programs/agent/agent_runner.h"
#include "tests/support/scoped_env.h"
#include "tests/support/servant_root.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using agent_test::Agent_Run;

namespace {

// Every test gets its own servant root and cluster. test.env binds the probe with inner_dll and
// inner_factory naming the real FS handler, so its reply carries the handler's answer under
// "inner" (with "result" or "error") beside the "env" the probe saw. test.die binds the probe that
// dies mid-call.
class Agent_Servant : public ::testing::Test {
protected:
  Agent_Servant()
  {
    root_.bind("hadoop.fs", "libhadoop.so", "_make_JSON_RPC_Hadoop_FS_Handler");
    root_.bind("test.env", test_support::probe_library(), "_make_Env_Probe_Handler",
               {{"inner_dll", "libhadoop.so"}, {"inner_factory", "_make_JSON_RPC_Hadoop_FS_Handler"}});
    root_.bind("test.die", test_support::probe_library(), "_make_Die_Probe_Handler");
  }

  // Each call runs a separate agent child against this root, so two threads may call it at once,
  // as the parallel test does.
  Agent_Run agent(const std::string& method, const Object& params)
  {
    return agent_test::run_agent_servant(root_.root(), method, params);
  }

  // Adds the cluster record and the request's env to `params`. The default env holds only
  // component "agent"; tests that need Kerberos or CLASSPATH paths pass their own.
  Object fs_params(Object params, Object env = Object{{"component", "agent"}})
  {
    params["cluster"] = fs_.record();
    params["env"] = env;
    return params;
  }

  // Paths under the root's var and etc directories, which the handler's env checks are tested
  // against.
  std::string var(const std::string& rest) const { return root_.var_dir() + "/" + rest; }
  std::string etc(const std::string& rest) const { return root_.etc_dir() + "/" + rest; }

  test_support::Servant_Root root_;
  fs_test::FS_Cluster fs_;
};

// Takes "name" from each listing entry, in the order the reply gives them; anything but an array
// of objects throws from the json_spirit getters.
std::vector<std::string> names(const Value& listing)
{
  std::vector<std::string> out;
  for (const auto& e : listing.get_array())
    out.push_back(e.get_obj().at("name").get_str());
  return out;
}

}  // namespace

TEST_F(Agent_Servant, ListsRemovesAndRenames)
{
  fs_.cluster().write_file("/data/one", "1");
  fs_.cluster().write_file("/data/two/x", "x");

  // With no "op" the request lists `path`: /data holds the file "one" and the directory "two".
  Agent_Run ls = agent("hadoop.fs", fs_params(Object{{"path", "/data"}}));
  EXPECT_EQ(ls.exit, 0) << ls.err;
  EXPECT_EQ(names(ls.out), (std::vector<std::string>{"one", "two"}));

  // Removing a directory that still holds a file succeeds and answers true.
  Agent_Run rm = agent("hadoop.fs", fs_params(Object{{"op", "rm"}, {"path", "/data/two"}}));
  EXPECT_EQ(rm.exit, 0) << rm.err;
  EXPECT_EQ(rm.out, Value(true));
  EXPECT_FALSE(fs_.cluster().exists("/data/two"));

  Agent_Run mv = agent("hadoop.fs", fs_params(Object{{"op", "rename"}, {"path", "/data/one"}, {"target_path", "/one"}}));
  EXPECT_EQ(mv.exit, 0) << mv.err;
  EXPECT_EQ(mv.out, Value(true));
  EXPECT_TRUE(fs_.cluster().exists("/one"));
}

// Each case must end with exit 1 and null output, and the log must hold the answered code and text
// plus the agent's own failure line. The first case skips fs_params, so it has no cluster and an
// empty env.
TEST_F(Agent_Servant, BadParamsGetTheirExactCodeAndText)
{
  struct Case {
    Object params;
    const char* code_and_text;
  } const cases[] = {
    {Object{{"path", "/a"}, {"env", Object()}}, "answered error -32602 'Invalid requests'"},
    {fs_params(Object{{"path", "/a"}}, Object{{"component", "a/b"}}),
     "answered error -32602 'Invalid request, failed to parse env'"},
    {fs_params(Object{{"op", "rename"}, {"path", "/a"}}), "answered error -32602 'Invalid target_path'"},
    {fs_params(Object{{"op", "chmod"}, {"path", "/a"}}), "answered error -32603 'Unexpected operation 'chmod''"},
  };
  for (const auto& c : cases) {
    Agent_Run run = agent("hadoop.fs", c.params);
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.out.is_null());
    EXPECT_NE(run.err.find(c.code_and_text), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Failed to execute 'hadoop.fs', response message: "), std::string::npos);
  }
}

// CLASSPATH is set in the agent's own environment, yet the handler must see the one built from
// core_conf_path. The env maps as: component to COMPONENT, krb5_conf to KRB5_CONFIG,
// instance_krb5_conf to LIBHDFS_OPTS with a leading space, core_conf_path to CLASSPATH. The access
// key must appear in the log only as asterisks.
TEST_F(Agent_Servant, TheHandlerSeesTheRequestsEnvironmentAndNotTheAgents)
{
  fs_.cluster().make_dir("/d");
  Object const env{{"component", "agent"},
                   {"krb5_conf", var("hadoop/krb5.conf")},
                   {"instance_krb5_conf", var("hadoop/cluster-1/krb5.conf")},
                   {"core_conf_path", etc("servant/hadoop/conf/simple")},
                   {"access_key", "AK-NOT-FOR-LOGS"}};
  test_support::Scoped_Env agents_own("CLASSPATH", "/agent/only");
  Agent_Run run = agent("test.env", fs_params(Object{{"path", "/"}}, env));
  ASSERT_EQ(run.exit, 0) << run.err;
  const Object& seen = run.out.get_obj().at("env").get_obj();
  EXPECT_EQ(seen.at("COMPONENT"), Value("agent"));
  EXPECT_EQ(seen.at("KRB5_CONFIG"), Value(var("hadoop/krb5.conf")));
  EXPECT_EQ(seen.at("LIBHDFS_OPTS"), Value(" -Djava.security.krb5.conf=" + var("hadoop/cluster-1/krb5.conf")));
  EXPECT_EQ(seen.at("CLASSPATH"), Value(etc("servant/hadoop/conf/simple")));
  const Object& inner = run.out.get_obj().at("inner").get_obj();
  EXPECT_EQ(names(inner.at("result")), (std::vector<std::string>{"d"}));
  EXPECT_EQ(run.err.find("AK-NOT-FOR-LOGS"), std::string::npos);
  EXPECT_NE(run.err.find(R"("access_key":"******")"), std::string::npos) << run.err;
}

// A krb5_conf outside the root makes the rm fail with /keep/f left in place.
TEST_F(Agent_Servant, ARefusedRequestChangesNothing)
{
  fs_.cluster().write_file("/keep/f", "f");
  Object const outside{{"component", "agent"}, {"krb5_conf", "/etc/krb5.conf"}};
  Agent_Run rm = agent("hadoop.fs", fs_params(Object{{"op", "rm"}, {"path", "/keep"}}, outside));
  EXPECT_EQ(rm.exit, 1);
  EXPECT_TRUE(fs_.cluster().exists("/keep/f"));

  // The probe exits 0 because it answers the call itself. Its inner FS handler refuses a
  // core_conf_path with a colon in it, and CLASSPATH is then left unset.
  Agent_Run probe = agent("test.env", fs_params(Object{{"op", "rm"}, {"path", "/keep"}},
                                                Object{{"core_conf_path", etc("x:/tmp/evil")}}));
  ASSERT_EQ(probe.exit, 0) << probe.err;
  const Object& inner = probe.out.get_obj().at("inner").get_obj();
  EXPECT_EQ(inner.at("error").get_obj().at("message"), Value("Invalid request, failed to parse env"));
  EXPECT_TRUE(probe.out.get_obj().at("env").get_obj().at("CLASSPATH").is_null());
  EXPECT_TRUE(fs_.cluster().exists("/keep/f"));
}

// The servant's last log line and the agent's "No reply" line must both reach standard error.
TEST_F(Agent_Servant, AServantThatDiesFailsTheCall)
{
  Agent_Run run = agent("test.die", Object());
  EXPECT_EQ(run.exit, 1);
  EXPECT_NE(run.err.find("servant: probe: dying"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No reply to 'test.die' from the hadoop servant."), std::string::npos) << run.err;
}

// One agent runs on another thread while the second runs here; both must list "/" fully.
TEST_F(Agent_Servant, TwoAgentsInParallelBothComplete)
{
  fs_.cluster().make_dir("/p");
  auto first = std::async(std::launch::async, [this] { return agent("hadoop.fs", fs_params(Object{{"path", "/"}})); });
  Agent_Run second = agent("hadoop.fs", fs_params(Object{{"path", "/"}}));
  Agent_Run one = first.get();
  EXPECT_EQ(one.exit, 0) << one.err;
  EXPECT_EQ(second.exit, 0) << second.err;
  EXPECT_EQ(names(one.out), (std::vector<std::string>{"p"}));
  EXPECT_EQ(names(second.out), (std::vector<std::string>{"p"}));
}
