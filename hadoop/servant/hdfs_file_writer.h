#ifndef HADOOP_SERVANT_HDFS_FILE_WRITER_H
#define HADOOP_SERVANT_HDFS_FILE_WRITER_H

// Writes one restored file into HDFS through the restore callback's client
// (which holds one open file at a time); the HDFS and Hive restores share
// it. A file is created, or replaced, with the client's replication factor.

#include "hadoop/hdfs_client/hdfs_client.h"
#include "host/mtf/file_writer.h"

namespace hdfs {

class File_Writer : public MTF::File_Writer_Base {
public:
  explicit File_Writer(const HDFS_Client_var& cli);
  ~File_Writer() override;

  MTF::Error_Code open(const char* path, std::uint64_t size) override;
  bool is_open() const override;
  // Hands the bytes to the client until every one is written; a failed
  // call, or one that makes no progress, fails the file.
  MTF::Error_Code write(const char* data, std::size_t size) override;
  // Flushes, then closes.
  MTF::Error_Code close() override;

protected:
  // Whether the job's stop cuts the client's calls short: a failure now
  // is the stop's, and not logged as the file's.
  bool stopped() const { return cli_ != nullptr && cli_->is_canceled(); }

private:
  HDFS_Client_var cli_;
};

}  // namespace hdfs

#endif
