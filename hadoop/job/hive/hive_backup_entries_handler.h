#ifndef HADOOP_JOB_HIVE_HIVE_BACKUP_ENTRIES_HANDLER_H
#define HADOOP_JOB_HIVE_HIVE_BACKUP_ENTRIES_HANDLER_H

// The Hive part of a backup run, in the agent. The backup executor makes one
// handler per run of a "Hive" source and calls, in order:
//
//   dump                   the databases and tables the minor resource's
//                          entries select (names in Hive's lower case;
//                          every listed database when an
//                          entry names the whole service) are dumped,
//                          metadata only, by parallel "hadoop.hive.repl.backup"
//                          servant tasks; true only when every task's reply
//                          was accepted and every requested database came
//                          back
//   generate_mtf_entries   the HDFS paths of the backup set: dump files and
//                          the directories holding the data
//   repl_dump_results      read by the commit of the Hive backup set
//   delete_residual_files  when the executor goes: the dump directories are
//                          removed through "hadoop.fs"
//
// Every Hive request carries the executor's servant environment (the
// cluster's Kerberos settings included). The handler raises no alert; the
// executor turns its false results into alerts. It keeps references to the
// executor's records, which outlive it.

#include <ace/Thread_Mutex.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hadoop/common/hive/repl_params.h"
#include "hadoop/job/hadoop_backup_job_options.h"
#include "hadoop/job/hadoop_backup_job_source.h"
#include "host/job/job.h"
#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_object.h"
#include "models/task/task_base.h"

namespace hive {

typedef std::vector<Repl_Dump_Result> Repl_Dump_Results;

namespace backup {

class Entries_Handler {
public:
  // `channels`: the most dump tasks to run at once (0 counts as 1).
  Entries_Handler(const Hadoop_Backup_Job_Source& src, const Hadoop_Backup_Job_Options& opt,
                  const Job_Definition& def, const json_spirit::Object& cluster_info,
                  const json_spirit::Object& hadoop_env, unsigned long channels, Job& job, bool logging = true);

  // Selects, dumps and merges (see above). After a false return the
  // results accepted so far stay, so their dump directories can go.
  bool dump();

  // Clears `entries`, then per result: its dump directory and database
  // directory when the whole database is backed up, else the dump's
  // "_dumpmetadata", the database's "_metadata" and each selected table's
  // dump and data directories. False at the first database whose dump
  // failed (entries appended before it stay).
  bool generate_mtf_entries(std::vector<std::string>& entries) const;

  const Repl_Dump_Results& repl_dump_results() const { return results_; }

  // Removes every result's dump directory that is safe to remove (an
  // absolute path, not "/", not at or above a database's location); an
  // empty one is skipped. Empties the results. False when a removal failed
  // or was refused.
  bool delete_residual_files();

private:
  // What the entries select: databases, and per database the tables named
  // one by one.
  struct Selection {
    std::set<std::string> databases;
    std::map<std::string, std::set<std::string>> tables;
  };

  // False when the entries name nothing that can be dumped (every one bad
  // or "default"); an entry without a database segment selects every
  // database, which is left to the listing.
  bool select(const std::vector<std::string>& entries, Selection& selection) const;
  bool exec_list(const json_spirit::Object& request, std::set<std::string>& databases);
  bool run_tasks(Repl_Dump_Param& request, const std::set<std::string>& databases);
  Task_Base::Error handle_result(JSON_RPC_Object_var reply);
  bool every_database_dumped(const std::set<std::string>& databases) const;
  void merge(const Selection& selection);
  bool removable(std::string& path) const;

  const Hadoop_Backup_Job_Source& src_;
  const Hadoop_Backup_Job_Options& opt_;
  const Job_Definition& def_;
  const json_spirit::Object& cluster_info_;
  const json_spirit::Object& hadoop_env_;
  Hadoop_Backup_Job_Options::Channels channels_;
  Job& job_;
  bool logging_;
  Repl_Dump_Results results_;
  std::uint32_t succeeded_count_ = 0;
  // The task replies may arrive on several scheduler threads at once.
  ACE_Thread_Mutex lock_;
};

}  // namespace backup
}  // namespace hive

#endif
