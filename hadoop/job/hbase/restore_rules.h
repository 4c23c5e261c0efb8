#ifndef HADOOP_JOB_HBASE_RESTORE_RULES_H
#define HADOOP_JOB_HBASE_RESTORE_RULES_H

// The three questions an HBase restore asks of every namespace and table
// of its backup sets: is it in the user's selection (Entries_Handler), does
// it exist in the target HBase already (Target_Handler, answered from
// listings taken once before anything changes), and under which new name
// is an existing table restored when the policy asks for one
// (Rename_Handler, the same name for a table throughout one run).
// All three serve one restore run on its job's thread.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "hadoop/common/hbase/hbase_info.h"
#include "hadoop/job/hadoop_restore_job_source.h"
#include "host/job/job.h"

namespace hbase {
namespace restore {

struct Namespace_Entry {
  enum Type { FULL_NAMESPACE = 0, TABLE = 1 };

  Type type = FULL_NAMESPACE;
  // Named tables; kept but not consulted while the type is FULL_NAMESPACE.
  std::set<std::string> tables;
};

class Entries_Handler {
public:
  // Rebuilds the selection from the source's entries ("namespace" selects a
  // whole namespace; a "table" path /ns selects it too, /ns/t one table).
  // The last entry naming a namespace decides its type. Bad entries are
  // logged and skipped.
  void parse(const std::vector<Hadoop_Restore_Job_Source::Entry>& entries);

  // Whether the table is selected ("No such namespace" logged when its
  // namespace is not).
  bool restorable(const std::string& hbase_namespace, const std::string& table) const;
  // Whether anything of the namespace is selected.
  bool restorable(const std::string& hbase_namespace) const;

private:
  std::map<std::string, Namespace_Entry> mapping_;
};

class Target_Handler {
public:
  Target_Handler(const Info& info, Job& job) : info_(info), job_(job) {}

  // Lists the target's tables and namespaces ("hadoop.hbase.list"). An
  // empty HBase is a target like any other. False (logged) when a listing
  // fails.
  bool collect_existing_tables();

  // "default" and the empty namespace name the tables listed without
  // prefix.
  bool exists(const std::string& hbase_namespace, const std::string& table) const;
  // From the namespace listing: "default" and "hbase" always exist, as they
  // do in every HBase.
  bool exists(const std::string& hbase_namespace) const;

private:
  const Info& info_;
  Job& job_;
  std::set<std::string> tables_;      // "ns:t", or "t" for namespace default
  std::set<std::string> namespaces_;
};

class Rename_Handler {
public:
  // "<table>_<seconds since the epoch>" of the first call for the table
  // name; later calls give the same name.
  void rename(const std::string& table, std::string& new_name);

private:
  std::map<std::string, std::string> mapping_;
};

}  // namespace restore
}  // namespace hbase

#endif
