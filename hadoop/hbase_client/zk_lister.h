#ifndef HADOOP_HBASE_CLIENT_ZK_LISTER_H
#define HADOOP_HBASE_CLIENT_ZK_LISTER_H

// Lists namespaces and tables as HBase mirrors them in ZooKeeper: the
// children of <parent>/namespace and <parent>/table (tables of the default
// namespace bare, the others as "ns:t").

#include <chrono>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>

#include "hadoop/hbase_client/hbase_client.h"
#include "host/zookeeper/zk_client.h"

namespace hbase {

class ZK_Client : public Lister {
public:
  ZK_Client(std::vector<ACE_INET_Addr> addrs, std::string znode_parent, const zookeeper::SSL_Context* ssl,
            std::chrono::milliseconds connect_timeout, std::chrono::milliseconds operation_timeout,
            std::chrono::milliseconds session_timeout, int retries);

  std::optional<std::vector<std::string>> list_namespace() override;
  // "" lists every child as stored; a namespace lists the tables stored as
  // "<namespace>:t", without the prefix. Tables of the default namespace
  // are stored bare, so "default" lists them too.
  std::optional<std::vector<std::string>> list_table(const std::string& hbase_namespace) override;

private:
  std::optional<std::vector<std::string>> children(const char* node);

  std::string znode_parent_;
  zookeeper::Client_T<ACE_SOCK_Stream_Ex> client_;
};

}  // namespace hbase

#endif
