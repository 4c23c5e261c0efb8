#ifndef HADOOP_JOB_HBASE_BACKUP_ENTRIES_HANDLER_H
#define HADOOP_JOB_HBASE_BACKUP_ENTRIES_HANDLER_H

// The job side of an HBase backup run: chooses the tables, has the servant
// export them as snapshots into HDFS (full run) or replay their
// write-ahead logs since the last set into HFile directories (incremental
// run), hands the resulting HDFS directories to the run as its entries,
// keeps the results for the set's commit, and removes the export
// directories when the run is over.
//
// Order of use (the backup executor's HBase branch):
//   full:        export_snapshot
//   incremental: replay_wal_log; when false, export_snapshot_for_failed_wal_tables
//   then generate_mtf_entries, the commit reads snapshot_result and
//   wal_log_result, and delete_residual_files at the end.
//
// Everything runs on the job's thread, one servant request at a time.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backup_set/backup_set.h"
#include "hadoop/common/hbase/hbase_info.h"
#include "hadoop/common/hbase/list_param.h"
#include "hadoop/common/hbase/snapshot_param.h"
#include "hadoop/common/hbase/wal_param.h"
#include "hadoop/job/hadoop_backup_job_options.h"
#include "hadoop/job/hadoop_backup_job_source.h"
#include "host/job/job.h"
#include "host/json/value.h"

namespace hbase {

// The table selection: namespace -> tables; an empty set stands for every
// table of the namespace. A namespace named alone and with tables keeps
// only the named tables, in whichever order the entries come.
class Namespace_Tables_Mapping {
public:
  typedef std::map<std::string, std::set<std::string>> Mapping;

  void add(const std::string& hbase_namespace) { mapping_.emplace(hbase_namespace, std::set<std::string>()); }
  void add(const std::string& hbase_namespace, const std::string& table) { mapping_[hbase_namespace].insert(table); }
  const Mapping& mapping() const { return mapping_; }
  bool empty() const { return mapping_.empty(); }

private:
  Mapping mapping_;
};

namespace backup {

// What the executor hands over; every member but the flag is a reference
// that must outlive the handler.
struct Entries_Param {
  Entries_Param(const Hadoop_Backup_Job_Source& src, const Hadoop_Backup_Job_Options& opts,
                const Job_Definition& def, const json_spirit::Object& cluster_info,
                const json_spirit::Object& hadoop_env, const std::string& pool_uuid, Job& job, bool logging)
    : src_(src), opts_(opts), def_(def), cluster_info_(cluster_info), hadoop_env_(hadoop_env),
      pool_uuid_(pool_uuid), job_(job), logging_(logging)
  {
  }

  const Hadoop_Backup_Job_Source& src_;
  const Hadoop_Backup_Job_Options& opts_;
  const Job_Definition& def_;
  const json_spirit::Object& cluster_info_;  // "cluster" of "hadoop.fs"
  const json_spirit::Object& hadoop_env_;    // "env" of "hadoop.fs"
  const std::string& pool_uuid_;             // only named in a log line
  Job& job_;                                 // log callback, alerts
  bool logging_;                             // "logging" of every HBase request
};

// "hadoop.hbase.list" with `param`: the names of the namespaces and tables
// it answered into `names` (replaced). False (logged) when the call fails,
// the reply does not load, or it names nothing: a namespace without
// tables counts as a failed listing.
bool exec_list(const List_Param& param, const ACE_Log_Msg_Callback_var& log, std::set<std::string>& names);

class Entries_Handler {
public:
  explicit Entries_Handler(const Entries_Param& param);

  // Full run: selects the tables (the minor resource's entries; none means
  // every table of every namespace but "hbase") and exports one snapshot
  // per table. True when the export request succeeded with "success".
  bool export_snapshot();

  // Incremental run: replays, for the tables of the last HBase set, the
  // WALs from that set's WAL timestamp to now. True when the replay
  // request succeeded with "success".
  bool replay_wal_log();

  // After a failed replay the run becomes a full one, so the set it commits
  // must hold every table of the full selection: exports a snapshot of each
  // (the tables whose replay failed among them). The replayed HFile
  // directories stay in the results. True when the export request
  // succeeded with "success".
  bool export_snapshot_for_failed_wal_tables();

  // The HDFS directories to back up: the exported snapshots, then the
  // replayed HFile directories. False when there are none.
  bool generate_mtf_entries(std::vector<std::string>& entries) const;

  // Removes the export directories this run made (failed attempts'
  // included). Each failed removal is logged and raises the job alert
  // FAILED_TO_DELETE_HDFS_FILE with the directory; both are tried. False
  // when one failed.
  bool delete_residual_files();

  const Snapshot_Result& snapshot_result() const { return snapshot_result_; }
  const Replay_WAL_Log_Result& wal_log_result() const { return wal_log_result_; }

private:
  bool refresh_info();
  bool collect_snapshot_param(Snapshot_Param& param) const;
  void init_snapshot_param(Snapshot_Param& param) const;
  bool add_selected_tables(Snapshot_Param& param) const;
  bool collect_wal_log_param(const HBase_Backup_Set& last, Replay_WAL_Log_Param& param) const;
  bool exec_snapshot(const Snapshot_Param& param, Snapshot_Result& result);
  bool exec_replay_wal_log(const Replay_WAL_Log_Param& param, Replay_WAL_Log_Result& result);
  bool list_namespace(std::set<std::string>& names) const;
  bool list_table(const std::string& hbase_namespace, std::set<std::string>& names) const;
  bool get_last_catalog(HBase_Backup_Set& last) const;
  bool remove_dir(const std::string& dir, const char* failure_format);

  Entries_Param param_;
  Info hbase_info_;
  Snapshot_Result snapshot_result_;
  Replay_WAL_Log_Result wal_log_result_;
  std::string wal_export_dir_path_;
  std::string snapshot_export_dir_path_;
};

}  // namespace backup
}  // namespace hbase

#endif
