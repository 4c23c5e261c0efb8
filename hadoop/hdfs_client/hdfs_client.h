#ifndef HADOOP_HDFS_CLIENT_HDFS_CLIENT_H
#define HADOOP_HDFS_CLIENT_HDFS_CLIENT_H

// The module's file-system client over the HDFS RPC protocol (libhdfs,
// reached through the table of libhdfs_wrapper.h). One client holds one
// connection to one NameNode and at most one open file; it checks and
// normalises every path, throttles reads and writes to the bandwidth
// windows of its options, and keeps the cluster's NameNodes so that a
// derived client (HDFS_Resumption_Client) can fail over after a libhdfs
// failure.
//
//   HDFS_Client_var c = HDFS_Client_Factory().make(true);
//   c->set_cluster_info(cluster);           // NameNodes and credentials
//   c->connect(host, rpc_port, options, true);
//   c->open("/data/a", HDFS_Client::MODE_READ, 0);
//   while ((n = c->read(buf, sizeof buf)) > 0) ...
//   c->close(true);
//
// Failures are a false (or a negative count) and one log line; errno is left
// as libhdfs set it. A client is used by one thread at a time.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <forward_list>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "hadoop/common/cluster_info.h"
#include "hadoop/hdfs_client/libhdfs_wrapper.h"
#include "host/util/rate_controller.h"
#include "lumo/directory_reader.h"

// Owner of one libhdfs file-status result: released with hdfsFreeFileInfo.
struct HDFS_File_Info {
  HDFS_File_Info() = default;
  HDFS_File_Info(hdfsFileInfo* i, int n) : info(i), num(n) {}
  ~HDFS_File_Info();

  HDFS_File_Info(const HDFS_File_Info&) = delete;
  HDFS_File_Info& operator=(const HDFS_File_Info&) = delete;

  hdfsFileInfo* info = nullptr;
  int num = 0;
};

class HDFS_Client {
public:
  enum Open_Mode { MODE_NONE = 0, MODE_READ = 1, MODE_WRITE = 2, MODE_APPEND = 3 };
  enum File_Type { FT_FILE = 0x8000, FT_DIR = 0x4000 };  // S_IFREG, S_IFDIR
  static constexpr std::size_t MAX_PATH_COMPONENT_LENGTH = 255;

  struct Options {
    // Retry budget of the resumption client and of failover, seconds; -1
    // (any negative value): no limit, only cancellation ends the retries.
    std::int64_t max_seconds_retry = 0;
    std::vector<Rate_Control_Entry> rate_control_entries;  // empty: no limit
    std::function<bool()> is_canceled;                     // empty: never
  };

  struct Auth_Info {
    std::string user;
    std::string kerb_ticket_cache_path;
  };

  // Status of one path.
  struct Stat {
    File_Type type = FT_FILE;
    std::string name;  // last path component
    std::time_t mtime = 0;
    std::int64_t size = 0;
    std::int16_t replication = 0;
    std::int64_t block_size = 0;
    std::string owner;
    std::string group;
    std::int16_t permissions = -1;  // mode bits; -1: unknown (set_stat leaves the mode)
    std::time_t atime = 0;
  };

  struct Namenode {
    std::string host;
    std::uint16_t port = 0;
    bool valid = true;
  };

  HDFS_Client();
  // Closes (with flush) an open file and drops the connection.
  virtual ~HDFS_Client();

  HDFS_Client(const HDFS_Client&) = delete;
  HDFS_Client& operator=(const HDFS_Client&) = delete;

  // Connects to `host` (`port` 0: libhdfs's default) with the credentials
  // of the cluster record. With `repair_sigchld` the process's SIGCHLD
  // handling is put back afterwards (the JVM behind libhdfs may change it).
  // A client that is connected is disconnected (with flush) first.
  virtual bool connect(const char* host, std::uint16_t port, const Options& opts, bool repair_sigchld);
  // Drops the connection (without flush) and connects again to the same
  // NameNode with the same options, repairing SIGCHLD.
  virtual bool reconnect();
  // Closes the open file (flushing with `flush`) and drops the connection.
  virtual void disconnect(bool flush);

  // Opens one file, closing (with flush) the one open before. MODE_READ
  // starts at `offset`; MODE_WRITE creates or truncates; MODE_APPEND needs
  // an existing file.
  virtual bool open(const char* path, Open_Mode mode, std::int64_t offset);
  // Closes the open file (true when none is); the file is forgotten even
  // when closing fails.
  virtual bool close(bool flush);
  // One libhdfs read or write of up to `size` bytes (at most 2^31 - 1 per
  // call); short counts are the caller's. read: 0 at the end of the file, 0
  // on a file opened for writing; write: 0 on a file opened for reading.
  virtual ssize_t read(void* buf, std::size_t size);
  virtual ssize_t write(const void* buf, std::size_t size);
  // Makes what was written so far durable and visible (true for a reader).
  virtual bool flush();

  // Appends the entries of a directory. A path that does not exist lists as
  // empty; a directory that exists but cannot be listed is a failure.
  virtual bool get_dir(const char* path, std::list<Directory_Entry_T<char> >& entries);
  // `get_dir` with each entry's whole status, as `stat` gives it (owner and
  // group too): one call for a directory instead of one per entry.
  virtual bool list_dir(const char* path, std::vector<Stat>& entries);
  virtual bool make_dir(const char* path);
  virtual bool stat(const char* path, Stat& st);
  // `stat` for a caller to whom a missing path is an ordinary answer:
  // false with errno ENOENT and no error line; other failures are logged
  // as by `stat`.
  bool stat_if_present(const char* path, Stat& st);
  // Sets owner and group (when either is given), the mode (when not
  // negative: 0 is a real mode, 000) and the times (when either is above 0;
  // the other one is then left as it is; a failed time update is logged and
  // not a failure). A refused owner change fails the call but still lets
  // the mode and times be set.
  virtual bool set_stat(const char* path, const Stat& st);
  // Length of a file, -1 when its status cannot be had.
  virtual std::int64_t size(const char* path);
  // Removes a path and everything below it; no log line.
  virtual bool rm(const char* path);
  // Moves `from` to `to` as HDFS does (libhdfs's hdfsRename, that is
  // FileSystem#rename): one step on the NameNode that never replaces an
  // existing entry, and that moves `from` into `to` (as `to/<name of
  // from>`) when `to` is an existing directory. Both paths are checked and
  // normalised as every path is. True when moved, and for a file renamed
  // to itself. libhdfs reports every refusal of the NameNode as EIO, which
  // says nothing, so the client looks why: errno ENOENT when `from` is
  // absent (whatever `to` is); else EEXIST when the name it would take is
  // taken (`to`, or that name inside the directory `to`), with no error
  // line, since a taken name is an ordinary answer for the caller to decide
  // on; else EIO (the parent of `to` missing, a directory into itself).
  // Other failures keep libhdfs's errno (EACCES, ENOTDIR, 255, ...), as
  // does a look that fails. Every failure but EEXIST logs one line.
  virtual bool rename(const char* from, const char* to);

  // Takes the cluster record: its credentials (user, or a Kerberos ticket)
  // and its NameNodes for failover.
  void set_cluster_info(const Cluster_Info& info);
  // While deferred, the job's cancel does not cut the client's calls
  // short: a caller in the middle of steps that must not stop half-way
  // (giving a restored file its name) finishes them. Retries still end
  // with the retry budget, and once the job is canceled after at most
  // DEFERRED_CANCEL_BUDGET seconds, so a stop is never held off for long.
  void defer_cancel(bool deferred) { cancel_deferred_ = deferred; }
  static constexpr std::int64_t DEFERRED_CANCEL_BUDGET = 60;
  // The job's cancel predicate; false while the cancel is deferred. While
  // it holds, the resumption client's calls are cut short (false, or -4
  // for a read, with errno ECANCELED, and no log line), and a failure is
  // the stop's: a caller says nothing of it either.
  bool is_canceled() const;

  // Replication of files created later; 0: the cluster's default.
  void set_replicas(std::int16_t replicas) { replicas_ = replicas; }

  bool is_connected() const { return fs_ != nullptr; }
  bool is_open() const { return file_ != nullptr; }

  // The NameNode of the connection (after failover, the one reached).
  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }
  const Cluster_Info& cluster_info() const { return cluster_; }
  const std::forward_list<Namenode>& namenodes() const { return namenodes_; }

protected:
  // NameNode failover after a failed libhdfs call: only for errno 255 (a
  // failure libhdfs maps to no POSIX error: the NameNode went standby or the
  // connection broke). With one NameNode: fresh credentials and a reconnect.
  // With several: every NameNode that has not failed since the last success
  // is tried in rotation; when all have failed, waits with a growing delay
  // (up to 120 s) and tries them all again, until one connects, the retry
  // budget of the options is spent (-1: never) or the job is canceled.
  bool check_and_connect();
  // Fills the credentials libhdfs connects with, by the cluster's "auth".
  bool renew_kerberos_ticket();
  // The retry budget of the options, seconds (negative: none), bounded as
  // defer_cancel says once the job is canceled.
  std::int64_t retry_budget() const;
  // Whether the open file was opened for writing.
  bool is_writable() const { return writable_; }

private:
  bool ensure_connected();
  bool path_prologue(const char* path);
  bool normalize(const char* path);
  bool list_failed(const char* path);
  // After a failed hdfsRename of `from` to `to` (errno as libhdfs left it).
  bool rename_failed(const std::string& from, const std::string& to);
  // Why the NameNode refused to rename `from` to `to`: ENOENT, EEXIST or
  // EIO as `rename` says, or the errno of a look-up that failed.
  int rename_refusal(const std::string& from, const std::string& to);
  // The listing of `path` into `fi` (empty for a path that is gone).
  bool list_infos(const char* path, HDFS_File_Info& fi);
  static void fill_stat(const hdfsFileInfo& info, Stat& st);

  void add_namenode(const std::string& host, std::uint16_t port);
  bool update_namenode_state(const std::string& host, bool valid);
  void reset_namenode_state();
  bool all_namenode_invalid() const;

  std::string host_;
  std::uint16_t port_ = 0;
  Options opts_;
  Auth_Info auth_;
  Cluster_Info cluster_;
  hdfsFS fs_ = nullptr;
  hdfsFile file_ = nullptr;
  bool writable_ = false;
  std::int16_t replicas_ = 0;
  bool quiet_absence_ = false;  // set by stat_if_present for its stat
  bool cancel_deferred_ = false;
  std::string path_;  // the normalised form of the last path given
  std::forward_list<Namenode> namenodes_;
  std::forward_list<Namenode>::iterator namenode_iter_;  // failover rotation
  std::forward_list<Namenode>::iterator namenode_end_;   // last element, for appending
  Rate_Controller rate_ctrl_;
};

typedef std::shared_ptr<HDFS_Client> HDFS_Client_var;

#endif
