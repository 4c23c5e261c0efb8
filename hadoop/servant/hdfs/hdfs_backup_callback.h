#ifndef HADOOP_SERVANT_HDFS_HDFS_BACKUP_CALLBACK_H
#define HADOOP_SERVANT_HDFS_HDFS_BACKUP_CALLBACK_H

// The backup-set writer's view of HDFS: one callback (own client and
// libhdfs connection) per writer channel, and file readers sharing that
// callback's client. With a snapshot manager every path is read from its
// snapshot while the writer keeps the live names.

#include <cstdint>
#include <string>

#include "hadoop/common/cluster_info.h"
#include "hadoop/hdfs_client/hdfs_client.h"
#include "hadoop/servant/hdfs/hdfs_snapshot_manager.h"
#include "host/job/job_activity.h"
#include "host/mtf/backup_callback.h"

class HDFS_Backup_Callback_Factory : public MTF::IBackup_Callback_Factory {
public:
  // `info` and `act` must outlive the factory.
  HDFS_Backup_Callback_Factory(const Cluster_Info& info, const Job_Activity* act, HDFS_Snapshot_Manager_var snap_mgr,
                               bool resumption);
  ~HDFS_Backup_Callback_Factory() override;

  // A connected callback, or an empty pointer (the client logged why).
  MTF::IBackup_Callback_var make() override;

private:
  const Cluster_Info& info_;
  const Job_Activity* act_;
  HDFS_Snapshot_Manager_var snap_mgr_;
  bool resumption_;
};

class HDFS_Backup_Callback : public MTF::IBackup_Callback {
public:
  explicit HDFS_Backup_Callback(bool resumption);
  ~HDFS_Backup_Callback() override;

  bool connect(const char* host, std::uint16_t port, const HDFS_Client::Options& opts);
  void set_cluster_info(const Cluster_Info& info);
  void set_snapshot_mgr(HDFS_Snapshot_Manager_var snap_mgr) { snap_mgr_ = std::move(snap_mgr); }

  char directory_separator() const override { return '/'; }
  bool lstat(const char* path, MTF::Callback_Stat& st) override;
  ssize_t readlink(const char* path, char* buf, std::size_t size) override;
  MTF::IFile_Reader_var make_file_reader() override;
  bool read_dirs(const char* path, Directory_Entry_List& entries) override;
  // An HDFS listing carries each entry's whole status.
  bool lists_with_status() const override { return true; }
  bool read_dir_stats(const char* path, std::vector<MTF::Listed_Entry>& entries) override;

private:
  HDFS_Client_var cli_;
  HDFS_Snapshot_Manager_var snap_mgr_;
};

// A file the run reads from its own snapshot cannot vanish unless the
// snapshot itself was removed (by another run or by hand): that fails the
// read, naming the snapshot, where a live file deleted during the run is
// skipped with a warning.
class HDFS_File_Reader : public MTF::IFile_Reader {
public:
  HDFS_File_Reader(HDFS_Client_var cli, HDFS_Snapshot_Manager_var snap_mgr);
  ~HDFS_File_Reader() override;

  MTF::Error_Code open(const char* path) override;
  bool is_open() const override;
  MTF::Error_Code read(MTF::Buffer& buf) override;
  MTF::Error_Code close() override;

private:
  // E_FAILED, logged: the open file's snapshot is gone.
  MTF::Error_Code snapshot_gone(const char* path) const;

  HDFS_Client_var cli_;
  HDFS_Snapshot_Manager_var snap_mgr_;
  const HDFS_Snapshot_Manager::Snapshot_Record* snapshot_ = nullptr;  // of the open file, if read from one
  std::string path_;                                                  // the open file's live path
};

// The path an HDFS call uses for `path`: its snapshot path when `mgr` has
// one, otherwise `path` itself.
std::string hdfs_snapshot_path(const HDFS_Snapshot_Manager* mgr, const char* path);

#endif
