#ifndef HADOOP_JOB_HADOOP_RESTORE_JOB_SOURCE_H
#define HADOOP_JOB_HADOOP_RESTORE_JOB_SOURCE_H

// Which backup set a restore job restores, and which of its items: the
// "source" document of a restore definition. The set is named by its
// catalog id, or by pool, sequence number, backup host and minor resource.

#include <ace/Basic_Types.h>

#include <string>
#include <vector>

#include "host/job/job_source.h"
#include "host/json/value.h"

class Hadoop_Restore_Job_Source : public Job_Source {
public:
  // One item: a Hive database/table, an HBase namespace/table, or an HDFS
  // directory or file.
  struct Entry {
    Entry() = default;
    Entry(const Entry&) = default;
    Entry(Entry&&) = default;
    Entry& operator=(const Entry&) = default;
    Entry& operator=(Entry&&) = default;

    void clear();
    bool empty() const;

    std::string database;
    std::string table;
    std::string hbase_namespace;
    std::string dir;
    std::string file;
  };

  ~Hadoop_Restore_Job_Source() override {}

  // Writes the record as one JSON map.
  void generate(yajl_gen_t* gen) const override;

  // One object per entry with its non-empty members ("database", "table",
  // "namespace", "dir", "file"): the restore's "restore_select".
  json_spirit::Array dump_entries() const;

  std::string catalog_id_;
  std::string backup_minor_resource_id_;
  std::string pool_uuid_;
  std::string backup_host_id_;
  ACE_INT64 seq_ = 0;
  std::vector<Entry> entries_;
};

#endif
