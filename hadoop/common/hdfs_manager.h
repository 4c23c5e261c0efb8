#ifndef HADOOP_COMMON_HDFS_MANAGER_H
#define HADOOP_COMMON_HDFS_MANAGER_H

// The module's WebHDFS client of a cluster's active NameNode: lists,
// creates, renames and removes paths and manages snapshots, each as one
// HTTP request under "/webhdfs/v1" with the HDFS user sent as "user.name".
// Plain HTTP, TLS or SPNEGO, by the NameNode record. Paths are data: they
// are percent-encoded into the URL, and paths HDFS cannot hold (NUL, CR,
// LF, "." or ".." components) are refused (webhdfs_path.h).
// One thread at a time; every operation returns false with a log line on
// failure and never throws.

#include <cstdint>
#include <string>
#include <vector>

#include "hadoop/common/auth_type.h"
#include "host/http/json_restful_client.h"
#include "host/json/value.h"
#include "host/krb5/krb5_gss_initiator.h"

class HDFS_Manager {
public:
  // One listed path, from a WebHDFS FileStatus: times in milliseconds,
  // sizes in bytes. `size` and `block_size` both hold the block size,
  // `length` the file length.
  struct Path_Entry {
    std::string name;            // "pathSuffix"
    std::string type;            // "type": FILE, DIRECTORY, SYMLINK
    std::int64_t size;           // "blockSize"
    std::string permission;      // "permission", octal text
    std::string owner;           // "owner"
    std::string group;           // "group"
    std::int32_t replication;    // "replication"
    std::int64_t block_size;     // "blockSize"
    std::int64_t atime;          // "accessTime"
    std::int64_t mtime;          // "modificationTime"
    std::int64_t length;         // "length"
  };
  typedef std::vector<Path_Entry> Path_Entries;

  HDFS_Manager();
  ~HDFS_Manager();
  HDFS_Manager(const HDFS_Manager&) = delete;
  HDFS_Manager& operator=(const HDFS_Manager&) = delete;

  // Binds to the cluster's active NameNode ("uuid" and "namenodes" of the
  // cluster record; see active_namenode.h) as its "hdfs_user", preparing
  // Kerberos for a "kerberos" NameNode. A failure before the connection
  // step leaves the earlier binding.
  bool init(const json_spirit::Object& cluster);

  // Binds to one NameNode's HTTP port (`port`'s low 16 bits) as `user`.
  bool connect(const char* host, std::uint32_t port, bool ssl, const char* user, Hadoop_Auth_Type auth_type,
               const KRB5_GSS_Initiator::KRB5_Options& opts, const char* cluster_uuid);

  // Appends the entries of the directory `path`, in the NameNode's order.
  bool ls(const char* path, Path_Entries& entries);
  bool mkdir(const char* path);
  // A path that does not exist counts as removed; an error answer of the
  // NameNode (a non-empty directory without is_recursive, say) or a path it
  // answered "not deleted" for and still holds is a failure.
  bool rm(const char* path, bool is_recursive);
  bool rename(const char* path, const char* target_path);
  bool allow_snapshot(const char* path);
  bool disallow_snapshot(const char* path);
  // `snap_path` receives the snapshot's path ("<path>/.snapshot/<name>").
  bool create_snapshot(const char* path, const char* snapshotname, std::string& snap_path);
  bool delete_snapshot(const char* path, const char* snapshotname);

private:
  // Whether `path` exists (GETFILESTATUS); false (logged) when the NameNode
  // could not tell.
  bool exists(const char* path, bool& present);

  // Sets the request's URI for `path` and its query: user.name, op and the
  // operation's own pair when `name` is given; false (logged) for a path
  // that cannot be put into a URL.
  bool make_request(const char* path, const char* op, HTTP_Request& request, const char* name = nullptr,
                    const char* value = nullptr) const;

  JSON_RESTful_Client_var cli_;
  std::string user_;
};

#endif
