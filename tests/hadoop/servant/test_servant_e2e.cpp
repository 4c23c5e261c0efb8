// "hadoop.servant.test" through the agent, the servant process and the
// module: the WebHDFS and RPC connection tests pass on a populated cluster
// and fail with their own messages when no NameNode answers.

#include <gtest/gtest.h>

#include "tests/hadoop/servant/agent_cluster_fixture.h"

using agent_test::Agent_Run;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class Agent_Connection_Test : public agent_e2e::Agent_Cluster {
protected:
  Agent_Run test(const std::string& method)
  {
    return agent("hadoop.servant.test", Object{{"method", method},
                                               {"path", "/data"},
                                               {"cluster", fs_.record()},
                                               {"hives", Array()},
                                               {"env", Object{{"component", "agent"}}}});
  }
};

TEST_F(Agent_Connection_Test, HdfsTestsPassOnAPopulatedClusterAndFailWhenItIsDown)
{
  fs_.cluster().write_file("/data/f", "x");
  struct Case {
    const char* method;
    const char* failure;  // code and message as the agent logs them
  } const cases[] = {
      {"test_hdfs", "answered error -32603 'Failed to test HDFS.'"},
      {"test_hdfs_rpc", "answered error -32603 'Failed to test HDFS RPC connection.'"},
  };
  for (const Case& c : cases) {
    Agent_Run run = test(c.method);
    EXPECT_EQ(run.exit, 0) << c.method << run.err;
    EXPECT_EQ(run.out, Value(Object{{"code", 0}})) << c.method;
  }
  fs_.cluster().set_state("nn1", "down");
  fs_.cluster().set_state("nn2", "down");
  for (const Case& c : cases) {
    Agent_Run run = test(c.method);
    EXPECT_EQ(run.exit, 1) << c.method;
    EXPECT_TRUE(run.out.is_null()) << c.method;
    EXPECT_TRUE(run.logged(c.failure)) << run.err;
  }
}

}  // namespace
