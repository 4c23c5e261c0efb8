#ifndef HADOOP_COMMON_HDFS_MANAGER_H
#define HADOOP_COMMON_HDFS_MANAGER_H

// The module's WebHDFS client of a cluster's active NameNode: one HTTP
// request under "/webhdfs/v1" per operation, with the HDFS user sent as
// "user.name".
//
// This holds the operations the file-system request handler needs (bind
// from a cluster record, list, remove, rename) for clusters with simple
// authentication; Kerberos binding, the active-NameNode cache, mkdir and the
// snapshot operations come with the complete client.

#include <cstdint>
#include <string>
#include <vector>

#include "host/http/json_restful_client.h"
#include "host/json/value.h"

class HDFS_Manager {
public:
  // One listed path; the numbers as the NameNode gives them (times in
  // milliseconds, sizes in bytes). `size` and `block_size` both hold the
  // block size, `length` the file length.
  struct Path_Entry {
    std::string name;
    std::string type;
    std::int64_t size;
    std::string permission;
    std::string owner;
    std::string group;
    std::int32_t replication;
    std::int64_t block_size;
    std::int64_t atime;
    std::int64_t mtime;
    std::int64_t length;
  };
  typedef std::vector<Path_Entry> Path_Entries;

  HDFS_Manager();
  ~HDFS_Manager();
  HDFS_Manager(const HDFS_Manager&) = delete;
  HDFS_Manager& operator=(const HDFS_Manager&) = delete;

  // Binds the manager to the active NameNode among the cluster's
  // "namenodes" (the first whose JMX reports HA state "active"), as that
  // NameNode's "hdfs_user". False, logged, when the record is incomplete, no
  // NameNode is active, or the NameNode cannot be bound; the earlier
  // binding then stays.
  bool init(const json_spirit::Object& cluster);

  // Appends the entries of the directory `path` in the NameNode's order.
  bool ls(const char* path, Path_Entries& entries);
  // Deletes `path` (recursive: with everything below it). The answer is not
  // read: a path that did not exist counts as removed.
  bool rm(const char* path, bool is_recursive);
  bool rename(const char* path, const char* target_path);

private:
  bool connect(const char* host, std::uint32_t port, bool ssl, const char* user, const std::string& auth);
  // A request for `path` with user.name, op and the extra pairs.
  void make_request(const char* path, const char* op, HTTP_Request& request, const char* name = nullptr,
                    const char* value = nullptr) const;

  JSON_RESTful_Client_var cli_;
  std::string user_;
};

#endif
