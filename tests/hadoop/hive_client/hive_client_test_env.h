#ifndef TESTS_HADOOP_HIVE_CLIENT_HIVE_CLIENT_TEST_ENV_H
#define TESTS_HADOOP_HIVE_CLIENT_HIVE_CLIENT_TEST_ENV_H

// Hive records and the agent environment the Hive client suites share.

#include <string>

#include "hadoop/common/hive/hive_info.h"
#include "tests/support/scoped_env.h"

namespace hive_test {

// A direct-address record for HiveServer2 at hs2.example.test:10000.
inline hive::Hive_Info direct_record(const std::string& user = "hive", const std::string& password = "")
{
  hive::Hive_Info info;
  info.uuid = "hive-1";
  info.cluster_uuid = "c1";
  info.host = "hs2.example.test";
  info.port = 10000;
  info.user = user;
  info.password = password.c_str();
  return info;
}

// The agent's environment outside MRS mode: the homes point at the peer's
// HIVE_HOME (and a Hadoop home beside it), MRS_HOME is unset.
class Agent_Env {
public:
  explicit Agent_Env(const std::string& hive_home)
    : hive_("HIVE_HOME", hive_home),
      hadoop_("HADOOP_HOME", hive_home + "/../hadoop"),
      java_("JAVA_HOME", "/usr/lib/jvm/default-java"),
      jre_("JRE_HOME", nullptr),
      mrs_("MRS_HOME", nullptr)
  {
  }

private:
  test_support::Scoped_Env hive_;
  test_support::Scoped_Env hadoop_;
  test_support::Scoped_Env java_;
  test_support::Scoped_Env jre_;
  test_support::Scoped_Env mrs_;
};

}  // namespace hive_test

#endif
