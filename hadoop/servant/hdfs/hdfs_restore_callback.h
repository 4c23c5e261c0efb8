#ifndef HADOOP_SERVANT_HDFS_HDFS_RESTORE_CALLBACK_H
#define HADOOP_SERVANT_HDFS_HDFS_RESTORE_CALLBACK_H

// What the backup-set reader restores through into HDFS: the factory makes
// one callback per reader channel, each with its own resumption client
// (retries, NameNode failover and the replay of lost writes happen there),
// which the file writers it hands out share.

#include <cstdint>

#include "hadoop/common/cluster_info.h"
#include "hadoop/hdfs_client/hdfs_client.h"
#include "host/job/job_activity.h"
#include "host/mtf/restore_callback.h"

class HDFS_Restore_Callback : public MTF::Restore_Callback_Base {
public:
  HDFS_Restore_Callback(bool hive_restore, bool clear_hive_partitions, const char* temp_path);
  ~HDFS_Restore_Callback() override;

  bool connect(const char* host, std::uint16_t port, const HDFS_Client::Options& opt);
  void set_cluster_info(const Cluster_Info& info);
  void set_replicas(std::int16_t replicas);

  char directory_separator() const override;
  bool unlink(const char* path) override;
  bool mkdir_p(const char* path) override;
  // Owner, group, permissions (mode 0: unknown, left as it is; the type
  // bits taken off, so a file of mode 000 gets 000) and the known times.
  MTF::Error_Code set_stat(const char* path, const MTF::Callback_Stat& st) override;
  MTF::Error_Code set_dir_time(const char* path, std::uint64_t ctime, std::uint64_t atime,
                               std::uint64_t mtime) override;
  // An HDFS writer; for a Hive restore the Hive writer (hive_file_writer.h).
  MTF::IFile_Writer_var make_file_writer() override;
  // HDFS's rename, which replaces nothing. A directory made at `to` by
  // someone else between the reader's look and the rename would take
  // `from` inside it, as HDFS renames do.
  MTF::Error_Code move(const char* from, const char* to) override;
  MTF::Error_Code set_aside(const char* path, const char* aside) override;
  MTF::Error_Code file_at(const char* path) override;
  // Defers the job's cancel for the client's calls (hdfs_client.h).
  void defer_stop(bool deferred) override;
  // Tells only whether nothing stands at `path`: E_SKIP then, otherwise
  // E_FAILED (also when HDFS cannot be asked). So the reader removes
  // nothing in HDFS itself: an existing file is set aside and given up
  // once the restored copy bears its name, an existing directory is merged
  // into.
  MTF::Error_Code lstat(const char* path, MTF::Callback_Stat& st) override;

  // The connection, shared with the writers it hands out.
  const HDFS_Client_var& client() const { return cli_; }

private:
  HDFS_Client_var cli_;
  bool hive_restore_;
  bool clear_hive_partitions_;
  const char* temp_path_;
};

class HDFS_Restore_Callback_Factory : public MTF::IRestore_Callback_Factory {
public:
  // `info` and `temp_path` are referred to, not copied: they must outlive
  // the factory. `replicas` 0 leaves the replication to the cluster.
  HDFS_Restore_Callback_Factory(const Cluster_Info& info, const Job_Activity* act, bool hive_restore,
                                bool clear_hive_partitions, std::int16_t replicas, const char* temp_path);
  ~HDFS_Restore_Callback_Factory() override;

  MTF::IRestore_Callback_var make() override;

private:
  const Cluster_Info& info_;
  const Job_Activity* act_;
  bool hive_restore_;
  bool clear_hive_partitions_;
  std::int16_t replicas_;
  const char* temp_path_;
};

#endif
