/*
 * Carries out the restore side's file operations against HDFS, using one client per callback
 * object. The factory creates a callback and passes it the cluster info and replica count. It then
 * connects the callback with options built from the cluster info and job activity, returning an
 * empty pointer when creation or connection fails. Each method first checks for a missing client,
 * then turns the client's result and errno into MTF codes, using E_SKIP for the cases the reader
 * may pass over. File writers made by a callback share its client.
 */
#include "hadoop/servant/hdfs/hdfs_restore_callback.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <new>

#include "hadoop/hdfs_client/hdfs_client_factory.h"
#include "hadoop/servant/hdfs_file_writer.h"
#include "hadoop/servant/hive/hive_file_writer.h"
#include "hadoop/servant/utils.h"

namespace {

// These are the file-type bits of a POSIX mode and the values for a regular file and a directory;
// set_stat takes them off to leave only the permissions.
constexpr std::uint64_t TYPE_MASK = 0xf000;
constexpr std::uint64_t TYPE_REGULAR = 0x8000;
constexpr std::uint64_t TYPE_DIRECTORY = 0x4000;

}  // namespace

HDFS_Restore_Callback::HDFS_Restore_Callback(bool hive_restore, bool clear_hive_partitions,
                                             const char* temp_path)
    : cli_(HDFS_Client_Factory().make(true)),
      hive_restore_(hive_restore),
      clear_hive_partitions_(clear_hive_partitions),
      temp_path_(temp_path)
{
}

HDFS_Restore_Callback::~HDFS_Restore_Callback() = default;

bool HDFS_Restore_Callback::connect(const char* host, std::uint16_t port, const HDFS_Client::Options& opt)
{
  if (cli_ == nullptr) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to make HDFS_Client.\n")));
    return false;
  }
  return cli_->connect(host, port, opt, true);
}

void HDFS_Restore_Callback::set_cluster_info(const Cluster_Info& info)
{
  if (cli_ != nullptr)
    cli_->set_cluster_info(info);
}

void HDFS_Restore_Callback::set_replicas(std::int16_t replicas)
{
  if (cli_ != nullptr)
    cli_->set_replicas(replicas);
}

char HDFS_Restore_Callback::directory_separator() const { return '/'; }

bool HDFS_Restore_Callback::unlink(const char* path) { return cli_ != nullptr && cli_->rm(path); }

bool HDFS_Restore_Callback::mkdir_p(const char* path) { return cli_ != nullptr && cli_->make_dir(path); }

MTF::Error_Code HDFS_Restore_Callback::set_stat(const char* path, const MTF::Callback_Stat& st)
{
  if (cli_ == nullptr)
    return MTF::E_FAILED;
  HDFS_Client::Stat hst;
  if (st.mode != 0) {
    // Example: a regular file of mode 0100644 has its type 0100000 taken off, leaving 0644. A
    // directory of mode 040755 loses 040000, leaving 0755.
    std::uint64_t const type = (st.mode & TYPE_MASK) == TYPE_REGULAR ? TYPE_REGULAR : TYPE_DIRECTORY;
    hst.permissions = static_cast<std::int16_t>(st.mode - type);
  }
  // A zero time means unknown, so that field is not set in hst.
  if (st.mtime != 0)
    hst.mtime = static_cast<std::time_t>(st.mtime);
  if (st.atime != 0)
    hst.atime = static_cast<std::time_t>(st.atime);
  if (!st.owner.empty())
    hst.owner = st.owner;
  if (!st.group.empty())
    hst.group = st.group;
  return cli_->set_stat(path, hst) ? MTF::E_OK : MTF::E_FAILED;
}

// Only atime and mtime are applied; ctime is ignored.
MTF::Error_Code HDFS_Restore_Callback::set_dir_time(const char* path, std::uint64_t /*ctime*/,
                                                    std::uint64_t atime, std::uint64_t mtime)
{
  if (cli_ == nullptr)
    return MTF::E_FAILED;
  HDFS_Client::Stat hst;
  if (atime != 0)
    hst.atime = static_cast<std::time_t>(atime);
  if (mtime != 0)
    hst.mtime = static_cast<std::time_t>(mtime);
  return cli_->set_stat(path, hst) ? MTF::E_OK : MTF::E_FAILED;
}

MTF::IFile_Writer_var HDFS_Restore_Callback::make_file_writer()
{
  // A Hive restore empties the dump's "_files" lists: the job side loads
  // the metadata and moves the restored data in place itself.
  MTF::IFile_Writer* writer =
      hive_restore_ ? new (std::nothrow) hive::File_Writer(temp_path_ ? temp_path_ : "", cli_, true,
                                                           clear_hive_partitions_)
                    : new (std::nothrow) hdfs::File_Writer(cli_);
  if (writer == nullptr) {
    errno = ENOMEM;
    return MTF::IFile_Writer_var();
  }
  return MTF::IFile_Writer_var(writer);
}

MTF::Error_Code HDFS_Restore_Callback::move(const char* from, const char* to)
{
  if (cli_ == nullptr)
    return MTF::E_FAILED;
  // errno is cleared first, so only an EEXIST set by this rename turns the move into a skip rather
  // than a failure.
  errno = 0;
  if (cli_->rename(from, to))
    return MTF::E_OK;
  return errno == EEXIST ? MTF::E_SKIP : MTF::E_FAILED;
}

MTF::Error_Code HDFS_Restore_Callback::set_aside(const char* path, const char* aside)
{
  // E_SKIP, meaning nothing is there, is passed straight back. A directory comes back as E_FAILED
  // with EISDIR and is logged here.
  MTF::Error_Code const there = file_at(path);
  if (there != MTF::E_OK) {
    if (there == MTF::E_FAILED && errno == EISDIR)
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to restore '%C': a directory stands there.\n"), path));
    return there;
  }
  errno = 0;
  if (cli_->rename(path, aside))
    return MTF::E_OK;
  if (errno == ENOENT)
    return MTF::E_SKIP;  // gone meanwhile
  if (errno == EEXIST)
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to set '%C' aside: '%C' is taken.\n"), path, aside));
  return MTF::E_FAILED;
}

MTF::Error_Code HDFS_Restore_Callback::file_at(const char* path)
{
  HDFS_Client::Stat st;
  errno = 0;
  if (cli_ == nullptr)
    return MTF::E_FAILED;
  // A missing path is a skip; any other failed lookup is a failure.
  if (!cli_->stat_if_present(path, st))
    return errno == ENOENT ? MTF::E_SKIP : MTF::E_FAILED;
  if (st.type == HDFS_Client::FT_DIR) {
    errno = EISDIR;
    return MTF::E_FAILED;
  }
  return MTF::E_OK;
}

void HDFS_Restore_Callback::defer_stop(bool deferred)
{
  if (cli_ != nullptr)
    cli_->defer_cancel(deferred);
}

MTF::Error_Code HDFS_Restore_Callback::lstat(const char* path, MTF::Callback_Stat& /*st*/)
{
  HDFS_Client::Stat hst;
  // errno is cleared before the lookup, so only an ENOENT set by that lookup counts as absent.
  errno = 0;
  if (cli_ != nullptr && !cli_->stat_if_present(path, hst) && errno == ENOENT)
    return MTF::E_SKIP;
  return MTF::E_FAILED;
}

HDFS_Restore_Callback_Factory::HDFS_Restore_Callback_Factory(const Cluster_Info& info, const Job_Activity* act,
                                                             bool hive_restore, bool clear_hive_partitions,
                                                             std::int16_t replicas, const char* temp_path)
    : info_(info),
      act_(act),
      hive_restore_(hive_restore),
      clear_hive_partitions_(clear_hive_partitions),
      replicas_(replicas),
      temp_path_(temp_path)
{
}

HDFS_Restore_Callback_Factory::~HDFS_Restore_Callback_Factory() = default;

MTF::IRestore_Callback_var HDFS_Restore_Callback_Factory::make()
{
  HDFS_Restore_Callback* cb =
      new (std::nothrow) HDFS_Restore_Callback(hive_restore_, clear_hive_partitions_, temp_path_);
  if (cb == nullptr) {
    errno = ENOMEM;
    return MTF::IRestore_Callback_var();
  }
  // cb is put in its holder before the setup calls, so both early returns go through the holder
  // rather than a bare pointer.
  MTF::IRestore_Callback_var held(cb);
  cb->set_cluster_info(info_);
  cb->set_replicas(replicas_);
  HDFS_Client::Options const opt = job_hdfs_client_options(info_, act_);
  if (!cb->connect(info_.act_hdfs_host.c_str(), info_.act_hdfs_rpc_api_port, opt))
    return MTF::IRestore_Callback_var();
  return held;
}
