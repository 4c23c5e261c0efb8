#ifndef HADOOP_JOB_HADOOP_BACKUP_JOB_SOURCE_H
#define HADOOP_JOB_HADOOP_BACKUP_JOB_SOURCE_H

// What a backup job protects: the "source" document of a backup
// definition. The id is the protected resource; the source name selects
// the kind of backup ("Hive", "HBase", anything else HDFS).

#include <string>

#include "host/job/job_source.h"

class Hadoop_Backup_Job_Source : public Job_Source {
public:
  ~Hadoop_Backup_Job_Source() override {}

  // Writes the record as one JSON map.
  void generate(yajl_gen_t* gen) const override;

  // The backup server's minor resource: the entries to back up and the
  // backup history.
  std::string minor_resource_id_;
  std::string minor_resource_name_;
};

#endif
