// The "hadoop" servant configuration the product installs binds every
// method to a factory that libhadoop.so exports, and each makes a handler.
#include <gtest/gtest.h>

#include "host/servant/bound_handler.h"
#include "host/servant/servant_process.h"
#include "host/servant/svc_conf.h"

TEST(Shipped_Svc_Conf, EveryRecordMakesItsHandler)
{
  std::map<std::string, Svc_Conf_Entry> entries;
  ASSERT_TRUE(load_svc_conf(std::string(HADOOP_SOURCE_DIR) + "/host/programs/starter/hadoop.svc.conf", entries));
  ASSERT_FALSE(entries.empty());
  for (const auto& e : entries) {
    EXPECT_EQ(e.second.dll, host_program_path("libhadoop.so")) << e.first;
    Bound_Handler bound;
    EXPECT_TRUE(bound.bind(e.second)) << e.first;
    EXPECT_NE(bound.handler(), nullptr) << e.first;
  }
}
