// The agent configuration the product installs beside the servant's binds
// each management method, and the "Hadoop" instance handler, to a factory
// that libhadoop.so exports, and each makes its handler.
#include <gtest/gtest.h>

#include "host/agent/agent_conf.h"
#include "host/servant/bound_handler.h"

TEST(Shipped_Agent_Conf, EveryRecordMakesItsHandler)
{
  Agent_Conf conf;
  ASSERT_TRUE(conf.load(std::string(HADOOP_SOURCE_DIR) + "/host/programs/starter/hadoop.websvcs.conf"));
  for (const char* method : {"hadoop.info", "hadoop.krb.cache", "hadoop.list", "hadoop.test"}) {
    ASSERT_EQ(conf.methods.count(method), 1u) << method;
    Bound_Handler bound;
    EXPECT_TRUE(bound.bind(conf.methods.at(method))) << method;
  }
  EXPECT_EQ(conf.methods.size(), 4u);
  ASSERT_EQ(conf.instance_handlers.count("Hadoop"), 1u);
  const Svc_Conf_Entry& entry = conf.instance_handlers.at("Hadoop");
  EXPECT_TRUE(entry.args.empty());  // "kind" is the configuration's, not the handler's
  Bound_Instance_Handler bound;
  ASSERT_TRUE(bound.bind(entry));
  EXPECT_EQ(bound.handler()->name(), "Hadoop");
}
