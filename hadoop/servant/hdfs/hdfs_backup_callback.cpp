/*
 * The backup read side for HDFS. The factory makes one callback per call, each with its own HDFS
 * client, bound to the cluster and the optional snapshot manager and connected before it is handed
 * out. The callback stats and lists paths and makes file readers that share its client. Each path
 * is first mapped through hdfs_snapshot_path, so reads come from a snapshot path when the manager
 * yields one. A failure with the client cancelled returns false or E_FAILED without a path error
 * being logged.
 */
#include "hadoop/servant/hdfs/hdfs_backup_callback.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <new>

#include "hadoop/hdfs_client/hdfs_client_factory.h"
#include "hadoop/servant/utils.h"
#include "lumo/check.h"

namespace {

// Fills a Callback_Stat from an HDFS stat. It is reset first so unset fields are zero, and mode is
// the sum of hs.type and the permissions. nlink is fixed at 1, and blocks are counted in 512-byte
// units rounded down, so a 1000-byte file gives 1.
void to_callback_stat(const HDFS_Client::Stat& hs, MTF::Callback_Stat& st)
{
  st.reset();
  st.mode = static_cast<std::uint64_t>(hs.type) + static_cast<std::uint16_t>(hs.permissions);
  st.nlink = 1;
  st.size = static_cast<std::uint64_t>(hs.size);
  st.blksize = static_cast<std::uint64_t>(hs.block_size);
  st.blocks = static_cast<std::uint64_t>(hs.size / 512);
  st.atime = static_cast<std::uint64_t>(hs.atime);
  st.mtime = static_cast<std::uint64_t>(hs.mtime);
  st.owner = hs.owner;
  st.group = hs.group;
}

}  // namespace

// A null manager, or a conversion that yields an empty string, leaves the path as given.
std::string hdfs_snapshot_path(const HDFS_Snapshot_Manager* mgr, const char* path)
{
  if (mgr != nullptr) {
    std::string snap;
    mgr->convert(path, snap);
    if (!snap.empty())
      return snap;
  }
  return path;
}

HDFS_Backup_Callback_Factory::HDFS_Backup_Callback_Factory(const Cluster_Info& info, const Job_Activity* act,
                                                           HDFS_Snapshot_Manager_var snap_mgr, bool resumption)
  : info_(info), act_(act), snap_mgr_(std::move(snap_mgr)), resumption_(resumption)
{
}

HDFS_Backup_Callback_Factory::~HDFS_Backup_Callback_Factory() {}

MTF::IBackup_Callback_var HDFS_Backup_Callback_Factory::make()
{
  // On allocation failure errno is set to ENOMEM and an empty handle is returned.
  HDFS_Backup_Callback* cb = new (std::nothrow) HDFS_Backup_Callback(resumption_);
  if (cb == nullptr) {
    errno = ENOMEM;
    return MTF::IBackup_Callback_var();
  }
  // holder takes the callback before anything can fail, so an early return below releases it.
  MTF::IBackup_Callback_var holder(cb);
  // Cluster info and snapshot manager are set before connecting.
  cb->set_cluster_info(info_);
  cb->set_snapshot_mgr(snap_mgr_);

  // Without a job (a connection test) nothing can cancel the reads.
  HDFS_Client::Options const opts = job_hdfs_client_options(info_, act_);
  // On a connect failure holder is dropped and the caller gets an empty handle.
  if (!cb->connect(info_.act_hdfs_host.c_str(), info_.act_hdfs_rpc_api_port, opts))
    return MTF::IBackup_Callback_var();
  return holder;
}

// cli_ may be null when the factory makes no client; connect and set_cluster_info check for that.
HDFS_Backup_Callback::HDFS_Backup_Callback(bool resumption) : cli_(HDFS_Client_Factory().make(resumption)) {}

HDFS_Backup_Callback::~HDFS_Backup_Callback() {}

bool HDFS_Backup_Callback::connect(const char* host, std::uint16_t port, const HDFS_Client::Options& opts)
{
  if (!cli_) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to make HDFS_Client\n")));
    return false;
  }
  return cli_->connect(host, port, opts, true);
}

void HDFS_Backup_Callback::set_cluster_info(const Cluster_Info& info)
{
  if (cli_)
    cli_->set_cluster_info(info);
}

bool HDFS_Backup_Callback::lstat(const char* path, MTF::Callback_Stat& st)
{
  // A null or empty path fails at once.
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  if (!cli_)
    return false;
  std::string const real = hdfs_snapshot_path(snap_mgr_.get(), path);
  HDFS_Client::Stat hs;
  if (!cli_->stat(real.c_str(), hs)) {
    if (cli_->is_canceled())
      return false;  // the stop's failure, not the path's
    // ENOENT gets its own message; both cases return false.
    if (errno == ENOENT)
      ACE_ERROR((LM_ERROR, ACE_TEXT("File not found that failed to stat path '%C'. \n"), real.c_str()));
    else
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to stat path '%C'\n"), real.c_str()));
    return false;
  }
  to_callback_stat(hs, st);
  return true;
}

// Links are not read: the result is always -1.
ssize_t HDFS_Backup_Callback::readlink(const char*, char*, std::size_t)
{
  return -1;
}

MTF::IFile_Reader_var HDFS_Backup_Callback::make_file_reader()
{
  // The reader shares this callback's client and snapshot manager.
  HDFS_File_Reader* r = new (std::nothrow) HDFS_File_Reader(cli_, snap_mgr_);
  if (r == nullptr) {
    errno = ENOMEM;
    return MTF::IFile_Reader_var();
  }
  return MTF::IFile_Reader_var(r);
}

bool HDFS_Backup_Callback::read_dirs(const char* path, Directory_Entry_List& entries)
{
  if (!cli_ || path == nullptr)
    return false;
  std::string const real = hdfs_snapshot_path(snap_mgr_.get(), path);
  return cli_->get_dir(real.c_str(), entries);
}

bool HDFS_Backup_Callback::read_dir_stats(const char* path, std::vector<MTF::Listed_Entry>& entries)
{
  if (!cli_ || path == nullptr)
    return false;
  std::string const real = hdfs_snapshot_path(snap_mgr_.get(), path);
  std::vector<HDFS_Client::Stat> stats;
  if (!cli_->list_dir(real.c_str(), stats))
    return false;
  // Entries are appended, not replaced, so what the caller passed in stays at the front.
  entries.reserve(entries.size() + stats.size());
  for (HDFS_Client::Stat& hs : stats) {
    entries.emplace_back();
    // The name is moved out first; to_callback_stat does not read it.
    entries.back().name = std::move(hs.name);
    to_callback_stat(hs, entries.back().st);
  }
  return true;
}

HDFS_File_Reader::HDFS_File_Reader(HDFS_Client_var cli, HDFS_Snapshot_Manager_var snap_mgr)
  : cli_(std::move(cli)), snap_mgr_(std::move(snap_mgr))
{
}

HDFS_File_Reader::~HDFS_File_Reader() {}

MTF::Error_Code HDFS_File_Reader::open(const char* path)
{
  if (!cli_ || path == nullptr)
    return MTF::E_FAILED;
  // The covering snapshot is remembered so that a file missing later is reported as lost from that
  // snapshot.
  snapshot_ = snap_mgr_ ? snap_mgr_->covering(path) : nullptr;
  path_ = path;
  std::string const real = hdfs_snapshot_path(snap_mgr_.get(), path);
  if (cli_->open(real.c_str(), HDFS_Client::MODE_READ, 0))
    return MTF::E_OK;
  if (cli_->is_canceled())
    return MTF::E_FAILED;  // the stop's failure, not the file's
  // A missing file outside any snapshot is skipped with a warning; under a snapshot it returns
  // E_FAILED.
  if (errno == ENOENT) {
    if (snapshot_ != nullptr)
      return snapshot_gone(path);
    ACE_ERROR((LM_WARNING, ACE_TEXT("File not found that failed to open '%C' and skip it.\n"), path));
    return MTF::E_SKIP;
  }
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to open '%C'.\n"), path));
  return MTF::E_FAILED;
}

MTF::Error_Code HDFS_File_Reader::snapshot_gone(const char* path) const
{
  ACE_ERROR((LM_ERROR, ACE_TEXT("Snapshot '%C' of '%C' is gone: '%C' cannot be read from it.\n"),
             snapshot_->name.c_str(), snapshot_->origin_dir_path.c_str(), path));
  return MTF::E_FAILED;
}

bool HDFS_File_Reader::is_open() const
{
  return cli_ && cli_->is_open();
}

MTF::Error_Code HDFS_File_Reader::read(MTF::Buffer& buf)
{
  ssize_t const n = cli_->read(buf.addr(), buf.size());
  // A read of 0 bytes returns E_OK with an empty buffer.
  if (n >= 0) {
    buf.used_size(static_cast<std::uint32_t>(n));
    return MTF::E_OK;
  }
  if (cli_->is_canceled())
    return MTF::E_FAILED;
  if (n == -3)  // the resumption client's answer for a file that is gone
    return snapshot_ != nullptr ? snapshot_gone(path_.c_str()) : MTF::E_SKIP;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to read hdfs.\n")));
  return MTF::E_FAILED;
}

MTF::Error_Code HDFS_File_Reader::close()
{
  // The result of close(true) alone decides between E_OK and E_FAILED.
  return cli_->close(true) ? MTF::E_OK : MTF::E_FAILED;
}
