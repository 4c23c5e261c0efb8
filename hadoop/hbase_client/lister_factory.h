#ifndef HADOOP_HBASE_CLIENT_LISTER_FACTORY_H
#define HADOOP_HBASE_CLIENT_LISTER_FACTORY_H

// Picks and builds the lister of a listing request from the HBase
// installation's own site file ($HBASE_HOME/conf/hbase-site.xml):
//   hbase.security.authentication  "kerberos" always gives the shell lister
//                                  (ZooKeeper is not read on such clusters);
//                                  "simple" or none keeps the type asked for;
//                                  anything else is refused
//   hbase.zookeeper.quorum         the ZooKeeper addresses: IPv4 or
//                                  localhost, each with a port
//   zookeeper.znode.parent         HBase's root node, "/hbase" when absent
// Every failure is one error line and a null result.

#include <memory>

#include "hadoop/common/hbase/hbase_info.h"
#include "hadoop/hbase_client/hbase_client.h"

namespace hbase {

class Lister_Factory {
public:
  enum Type { SHELL = 0, ZK = 1 };

  static std::unique_ptr<Lister> create(const Info& info, Type type);
};

}  // namespace hbase

#endif
