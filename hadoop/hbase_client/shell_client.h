#ifndef HADOOP_HBASE_CLIENT_SHELL_CLIENT_H
#define HADOOP_HBASE_CLIENT_SHELL_CLIENT_H

// The HBase client that runs the cluster's own tools: `hbase shell -n` for
// listings, snapshots, tables and namespaces (the statements on its
// standard input), and the HBase tools for snapshot export and import, WAL
// replay and bulk load. Every run goes through the host process runner with
// an argument vector (no shell), the servant's environment with the Java,
// Hadoop and HBase homes, and a PATH with the Hadoop tools before the HBase
// ones.
//
// Names and paths are checked before anything runs (shell_arguments.h): a
// refused argument is a check failure and starts no process. Tables are
// made, changed, dropped or loaded only outside HBase's own namespace
// "hbase". A table named
// with an empty namespace is written bare ("t"), with one as "ns:t".

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/regex_fwd.hpp>

#include "hadoop/common/hbase/hbase_info.h"
#include "hadoop/hbase_client/hbase_client.h"

class Process_Options;

namespace hbase {
namespace shell {

class Client : public hbase::Client {
public:
  struct Shell_Result {
    bool success = false;            // the run exited with 0
    std::vector<std::string> lines;  // the rows of its result table
  };

  // `flags`: the process runner's output flags (TPHF_LOG_CMD or 0).
  Client(std::string java_home, std::string hadoop_home, std::string hbase_home, std::string hbase_conf_dir,
         std::map<std::string, std::string> conf_kv, unsigned int flags);

  std::optional<std::vector<std::string>> list_namespace() override;
  std::optional<std::vector<std::string>> list_table(const std::string& hbase_namespace) override;

  bool create_snapshot(const std::string& hbase_namespace, const std::string& table,
                       const std::string& snapshot) const override;
  bool delete_snapshot(const std::string& snapshot) const override;
  std::optional<std::vector<Snapshot_Info>> list_table_snapshot(const std::string& hbase_namespace,
                                                                const std::string& table) const override;
  bool clone_snapshot(const std::string& snapshot, const std::string& hbase_namespace,
                      const std::string& table) const override;
  bool export_snapshot(const std::string& snapshot, const std::string& export_path) const override;
  bool import_snapshot(const std::string& snapshot, const std::string& copy_from, const std::string& copy_to,
                       const std::string& user, const std::string& group, int chmod, int mappers) const override;
  bool enable_table(const std::string& hbase_namespace, const std::string& table) const override;
  bool disable_table(const std::string& hbase_namespace, const std::string& table) const override;
  bool drop_table(const std::string& hbase_namespace, const std::string& table) const override;
  bool create_namespace(const std::vector<std::string>& namespaces) const override;

  // WALPlayer over `wal_path`, keeping the entries of the table written in
  // [start_time, end_time] (milliseconds) as HFiles under
  // `output_hfiles_path`.
  bool replay_wal_log(const std::string& wal_path, const std::string& output_hfiles_path,
                      const std::string& hbase_namespace, const std::string& table, long long start_time,
                      long long end_time, const std::string& mapreduce_framework) const;
  // One shell run: with `flush`, a flush of every server first, then a WAL
  // roll of every server, in list order.
  bool wal_roll(const std::vector<std::string>& region_server_names, bool flush) const;
  // LoadIncrementalHFiles of `path` into the table; also true when the
  // tool failed only because it found no files to load.
  bool load_incremental_hfiles(const std::string& path, const std::string& hbase_namespace,
                               const std::string& table) const;

  // Whether an import may be asked for (logged when not): a snapshot name,
  // paths and owner the tool may be given. Also checked by import_snapshot.
  static bool import_arguments_ok(const std::string& snapshot_name, const std::string& copy_from,
                                  const std::string& copy_to, const std::string& user, const std::string& group);
  // Whether a clone of `snapshot_name` into the table may be asked for
  // (logged when not): the names HBase accepts, and a namespace other than
  // HBase's own "hbase". Also checked by clone_snapshot itself.
  static bool clone_arguments_ok(const std::string& snapshot_name, const std::string& hbase_namespace,
                                 const std::string& table);

  // The child's argv and environment for `hbase` with `args`; false, logged,
  // when a home is empty or a property key is refused.
  bool prepare_process_options(Process_Options& options, const std::vector<std::string>& args) const;

private:
  // One `hbase shell -n` run of `command`; rows after `header` (may be null).
  Shell_Result shell_execute(const boost::regex* header, const std::string& command) const;
  bool shell_succeeds(const std::string& command) const { return shell_execute(nullptr, command).success; }
  // One tool run (args after the `hbase` program).
  bool tool_execute(const std::vector<std::string>& args, bool logging_stderr) const;

  std::string java_home_;
  std::string hadoop_home_;
  std::string hbase_home_;
  std::string hbase_conf_dir_;
  std::map<std::string, std::string> conf_kv_;
  unsigned int flags_;
};

// The client a servant request uses: the servant's JAVA_HOME (JRE_HOME when
// that is empty), HADOOP_HOME and HBASE_HOME with the record's
// configuration directory and properties.
std::unique_ptr<Client> make_servant_client(const Info& info, unsigned int flags);

}  // namespace shell
}  // namespace hbase

#endif
