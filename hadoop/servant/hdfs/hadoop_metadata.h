#ifndef HADOOP_SERVANT_HDFS_HADOOP_METADATA_H
#define HADOOP_SERVANT_HDFS_HADOOP_METADATA_H

// The backup-set metadata of an HDFS backup: the job side's document, taken
// whole, which the writer and the handler complete.

#include "backup_set/file_metadata.h"

class Hadoop_Metadata : public file_backup::File_Metadata {
public:
  void set_metadata(const json_spirit::Object& obj) { val_ = json_spirit::Value(obj); }
};

#endif
