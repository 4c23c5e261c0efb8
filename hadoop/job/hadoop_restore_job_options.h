#ifndef HADOOP_JOB_HADOOP_RESTORE_JOB_OPTIONS_H
#define HADOOP_JOB_HADOOP_RESTORE_JOB_OPTIONS_H

// How and where a restore job restores: the "options" document of a
// restore definition.

#include <cstddef>
#include <string>

#include "hadoop/common/path_convert.h"
#include "host/job/job_options.h"
#include "host/mtf/fs/path_converter.h"
#include "lumo/key_value.h"

class Hadoop_Restore_Job_Options : public Job_Options {
public:
  typedef std::string Location;
  typedef std::size_t Channels;
  typedef MTF_FS::PATH_CONVERTER_TYPE PATH_CONVERTER_TYPE;

  Hadoop_Restore_Job_Options() {}
  ~Hadoop_Restore_Job_Options() override {}

  // The policy named by the first `len` characters of `name` (whole,
  // case-sensitive); overwrite (7) for a null, empty or unknown name.
  static PATH_CONVERTER_TYPE name_to_existing(const char* name, int len);
  // The policy's name, or null for a value outside the table.
  static const char* existing_to_name(PATH_CONVERTER_TYPE existing);

  // Writes the record as one JSON map; 0.
  int generate(yajl_gen_t* gen) override;

  Location location_;
  Channels channels_ = 0;
  Path_Converter_Params path_conv_params_;
  Location temp_dir_;
  bool standalone_ = false;
  PATH_CONVERTER_TYPE existing_ = MTF_FS::PCT_EXISTING_RENAME;
  bool post_rebuild_partitions_ = true;
  // The HBase root directory in HDFS.
  std::string hbase_hdfs_dir_ = "/hbase";
  short replicas_ = 0;
};

// "overwrite" 7, "skip" 8, "newest" 9, "rename" 10, then the terminator
// (no name, overwrite).
extern const Key2_Value_T<MTF_FS::PATH_CONVERTER_TYPE> existing_table[];

#endif
