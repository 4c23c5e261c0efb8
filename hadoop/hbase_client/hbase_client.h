#ifndef HADOOP_HBASE_CLIENT_HBASE_CLIENT_H
#define HADOOP_HBASE_CLIENT_HBASE_CLIENT_H

// What the rest of the system asks of an HBase cluster. A Lister only reads
// names (the shell client and the ZooKeeper lister are both listers); a
// Client also changes the cluster. No operation retries: each runs its
// child process once and the caller decides whether to try again.

#include <optional>
#include <string>
#include <vector>

namespace hbase {

class Lister {
public:
  virtual ~Lister() = default;

  // No value: the listing failed. An empty list is an answer.
  virtual std::optional<std::vector<std::string>> list_namespace() = 0;
  // The tables of one namespace, or of the whole cluster for "".
  virtual std::optional<std::vector<std::string>> list_table(const std::string& hbase_namespace) = 0;
};

class Client : public Lister {
public:
  // One row of a snapshot listing, as the shell prints it.
  struct Snapshot_Info {
    std::string snapshot;
    std::string namespace_table;  // "ns:t", or "t"
    std::string create_time;      // without the parentheses
  };

  // An empty namespace names a table without namespace prefix.
  virtual bool create_snapshot(const std::string& hbase_namespace, const std::string& table,
                               const std::string& snapshot) const = 0;
  virtual bool delete_snapshot(const std::string& snapshot) const = 0;
  // No value also when the table has no snapshot.
  virtual std::optional<std::vector<Snapshot_Info>> list_table_snapshot(const std::string& hbase_namespace,
                                                                          const std::string& table) const = 0;
  virtual bool clone_snapshot(const std::string& snapshot, const std::string& hbase_namespace,
                              const std::string& table) const = 0;
  virtual bool export_snapshot(const std::string& snapshot, const std::string& export_path) const = 0;
  // user/group empty, chmod/mappers <= 0: the option is left out.
  virtual bool import_snapshot(const std::string& snapshot, const std::string& copy_from,
                               const std::string& copy_to, const std::string& user, const std::string& group,
                               int chmod, int mappers) const = 0;
  virtual bool enable_table(const std::string& hbase_namespace, const std::string& table) const = 0;
  virtual bool disable_table(const std::string& hbase_namespace, const std::string& table) const = 0;
  virtual bool drop_table(const std::string& hbase_namespace, const std::string& table) const = 0;
  // All of them in one run; an empty list fails.
  virtual bool create_namespace(const std::vector<std::string>& namespaces) const = 0;
};

}  // namespace hbase

#endif
