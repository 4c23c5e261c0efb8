/*
 * Lists HBase namespaces and tables by reading the children of two znodes under the configured
 * parent, through one ZooKeeper client built in the constructor. A failed read gives nullopt; an
 * empty namespace passes every table child through unfiltered.
 */
#include "hadoop/hbase_client/zk_lister.h"

#include "lumo/path.h"

namespace hbase {

ZK_Client::ZK_Client(std::vector<ACE_INET_Addr> addrs, std::string znode_parent, const zookeeper::SSL_Context* ssl,
                     std::chrono::milliseconds connect_timeout, std::chrono::milliseconds operation_timeout,
                     std::chrono::milliseconds session_timeout, int retries)
  : znode_parent_(std::move(znode_parent)),
    client_(std::move(addrs), ssl, connect_timeout, operation_timeout, session_timeout, retries)
{
}

std::optional<std::vector<std::string>> ZK_Client::children(const char* node)
{
  std::vector<std::string> names;
  // The parent and node name are joined with '/', and the names are returned only when the read
  // succeeds.
  if (!client_.get_children(lumo::Path_T<char>(znode_parent_, node, '/', false).str(), names))
    return std::nullopt;
  return names;
}

std::optional<std::vector<std::string>> ZK_Client::list_namespace() { return children("namespace"); }

std::optional<std::vector<std::string>> ZK_Client::list_table(const std::string& hbase_namespace)
{
  std::optional<std::vector<std::string>> all = children("table");
  if (!all || hbase_namespace.empty())
    return all;
  std::vector<std::string> tables;
  for (const auto& name : *all) {
    std::string::size_type const colon = name.find(':');
    if (colon == std::string::npos) {
      // HBase stores the default namespace's tables without a prefix.
      if (hbase_namespace == "default")
        tables.push_back(name);
    } else if (name.compare(0, colon, hbase_namespace) == 0 && colon == hbase_namespace.size()) {
      tables.push_back(name.substr(colon + 1));
    }
  }
  return tables;
}

}  // namespace hbase
