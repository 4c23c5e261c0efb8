#ifndef HADOOP_JOB_HADOOP_BACKUP_JOB_OPTIONS_H
#define HADOOP_JOB_HADOOP_BACKUP_JOB_OPTIONS_H

// How a backup job runs: the "options" document of a backup definition.

#include <cstddef>
#include <string>
#include <vector>

#include "client_io/compression_method.h"
#include "host/job/job_options.h"

class Hadoop_Backup_Job_Options : public Job_Options {
public:
  typedef std::size_t Channels;
  typedef std::vector<std::string> String_Array;

  Hadoop_Backup_Job_Options() {}
  ~Hadoop_Backup_Job_Options() override {}

  // Writes the record as one JSON map; 0.
  int generate(yajl_gen_t* gen) override;

  Compression_Method compression_ = COMPR_NONE;
  int compression_level_ = 1;
  // 0: not given (the run decides).
  Channels channels_ = 0;
  String_Array exclusion_;
  String_Array inclusion_;
  bool snapshot_ = false;
  std::size_t storage_reserved_bytes_ = 0;
  std::size_t storage_reserved_percent_ = 0;
  std::string replication_policy_;
  // HDFS base of the HBase export directories.
  std::string hbase_export_dir_path_ = "/tmp";
  // The flush flag of the WAL roll request.
  bool flush_ = false;
};

#endif
