#ifndef HADOOP_COMMON_TEST_SERVANT_PARAM_H
#define HADOOP_COMMON_TEST_SERVANT_PARAM_H

// The params of one connection-test task sent to the "hadoop" servant:
//
//   {"method": "test_hdfs" | "test_hive" | "test_hdfs_rpc",
//    "cluster": {...the cluster record...}, "env": {...Servant_ENV...},
//    "hives": [...Hive service records...], "path": "/"}

#include <string>

#include "hadoop/common/hadoop_servant_env.h"
#include "host/json/value.h"

namespace hadoop {

class Test_Servant_Param {
public:
  std::string method;
  std::string path = "/";
  json_spirit::Object cluster;
  json_spirit::Array hives;
  Servant_ENV env;

  // "method", "cluster" and "env" required, "hives" and "path" optional
  // (absent: the field keeps its value). False, logged, when a required key
  // is missing or of the wrong kind (fields read before keep their new
  // values) or when the environment does not load (it logs for itself).
  bool load(const json_spirit::Value& val);

  // All five keys.
  json_spirit::Object dump() const;
};

}  // namespace hadoop

#endif
