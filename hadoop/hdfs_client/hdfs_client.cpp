/*
 * Wraps libhdfs as an HDFS client with at most one open file. Each path call first reconnects if
 * needed and normalizes its path into path_, which later libhdfs calls and log lines use. Reads
 * and writes are capped per call and paced by the rate controller. NameNodes seen are kept in
 * insertion order with a validity flag. After a libhdfs internal error, check_and_connect walks
 * that list with growing waits until one reconnects, the retry budget runs out or the caller
 * cancels.
 */
#include "hadoop/hdfs_client/hdfs_client.h"

#include <ace/ACE.h>
#include <ace/Log_Msg.h>
#include <ace/OS_Errno.h>
#include <ace/Signal.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "hadoop/common/auth_type.h"
#include "hadoop/hdfs_client/hdfs_kerberos_ticket.h"
#include "host/process/process_manager.h"
#include "host/util/exponential_backoff_iterator.h"
#include "lumo/basename.h"
#include "lumo/check.h"
#include "lumo/path_normalize.h"

namespace {

// The longest wait between two failover passes.
const std::uint32_t FAILOVER_MAX_INTERVAL = 120;

// One libhdfs call moves at most this much (its counts are 32-bit).
tSize call_length(std::size_t size)
{
  // A larger request is cut to INT32_MAX bytes, so the call returns a shorter count than asked
  // for.
  return size > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<tSize>(size);
}

}  // namespace

HDFS_File_Info::~HDFS_File_Info()
{
  // Only a non-empty listing is freed; num 0 owns nothing.
  if (info != nullptr && num > 0)
    hdfsFreeFileInfo(info, num);
}

// namenode_iter_ at end makes the first failover pass start at the front; namenode_end_ at
// before_begin makes the first add_namenode insert at the front and later ones append behind the
// tail.
HDFS_Client::HDFS_Client()
  : namenode_iter_(namenodes_.end()), namenode_end_(namenodes_.before_begin()),
    rate_ctrl_()
{
}

HDFS_Client::~HDFS_Client() { disconnect(true); }

bool HDFS_Client::connect(const char* host, std::uint16_t port, const Options& opts, bool repair_sigchld)
{
  LUMO_CHECK_NOT_NULL(host, false);
  // Connecting again first drops the old connection, flushing any open file.
  if (fs_ != nullptr)
    disconnect(true);
  host_ = host;
  port_ = port;
  opts_ = opts;
  // The rate controller is re-initialised from the options on every connect, including each
  // reconnect.
  if (rate_ctrl_.init(opts_.rate_control_entries) != 0) {
    ACE_ERROR((LM_ERROR, "Failed to init rate controller.\n"));
    return false;
  }
  if (!libhdfs_loaded()) {
    ACE_ERROR((LM_ERROR, "Failed to load libhdfs.\n"));
    return false;
  }

  hdfsBuilder* bld = hdfsNewBuilder();
  if (bld == nullptr) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to connect HDFS %s:%d, errno=%d, %m\n", host_.c_str(), port_, errno));
    return false;
  }
  hdfsBuilderSetNameNode(bld, host_.c_str());
  // Port 0 sets no port and leaves it to libhdfs.
  if (port_ != 0)
    hdfsBuilderSetNameNodePort(bld, port_);
  // A forced new instance gives this client its own filesystem object, so its hdfsDisconnect
  // closes no shared cached one.
  hdfsBuilderSetForceNewInstance(bld);
  if (!auth_.user.empty())
    hdfsBuilderSetUserName(bld, auth_.user.c_str());
  if (!auth_.kerb_ticket_cache_path.empty())
    hdfsBuilderSetKerbTicketCachePath(bld, auth_.kerb_ticket_cache_path.c_str());

  // No signal may reach this thread while libhdfs (and the JVM it may
  // start) sets up; the mask is restored when connect returns.
  ACE_Sig_Guard block_all_signals;
  fs_ = hdfsBuilderConnect(bld);
  if (fs_ == nullptr) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to connect HDFS %s:%d, errno=%d, %m\n", host_.c_str(), port_, errno));
    return false;
  }
  // The connected host joins the failover list; a host already listed is not added twice.
  add_namenode(host_, port_);
  // connect returns false here even though fs_ stays connected.
  if (repair_sigchld && !Process_Manager::instance()->repair_sigchld_handler()) {
    ACE_ERROR((LM_ERROR, "Failed to repair sigchld handler.\n"));
    return false;
  }
  return true;
}

bool HDFS_Client::reconnect()
{
  // The open file is dropped without a flush. Host and options are copied because connect assigns
  // host_ and opts_ from its own arguments, which would otherwise alias those members.
  disconnect(false);
  Options const opts = opts_;
  std::string const host = host_;
  return connect(host.c_str(), port_, opts, true);
}

void HDFS_Client::disconnect(bool flush)
{
  // Not through the virtual slot: dropping a connection only forgets the
  // file; recovering it is the business of whoever reconnects.
  HDFS_Client::close(flush);
  if (fs_ != nullptr) {
    hdfsDisconnect(fs_);
    fs_ = nullptr;
  }
}

bool HDFS_Client::ensure_connected()
{
  if (fs_ != nullptr)
    return true;
  if (reconnect())
    return true;
  ACE_Errno_Guard keep(errno);
  ACE_ERROR((LM_ERROR, "Failed to reconnect HDFS %s:%d\n", host_.c_str(), port_));
  return false;
}

bool HDFS_Client::path_prologue(const char* path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  // Checks the path, then the connection, then normalizes; any failure returns false without
  // touching the later steps.
  return ensure_connected() && normalize(path);
}

bool HDFS_Client::normalize(const char* path)
{
  // Refuses anything with ':', such as a URI with a scheme or a host:port part.
  if (std::strchr(path, ':') != nullptr) {
    ACE_ERROR((LM_ERROR, "Invalid HDFS '%s', it contains ':'\n", path));
    errno = EINVAL;
    return false;
  }
  std::size_t const len = std::strlen(path);
  const char* const last = lumo::basename(path, len, "/");
  // Only the last component is measured: "/a/bcd" compares 3 with MAX_PATH_COMPONENT_LENGTH.
  if (static_cast<std::size_t>(path + len - last) > MAX_PATH_COMPONENT_LENGTH) {
    // errno is set before the guard so that ENAMETOOLONG survives the logging.
    errno = ENAMETOOLONG;
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Invalid HDFS '%s', errno=%d, %m\n", path, errno));
    return false;
  }
  path_ = path;
  if (path_normalize(path_, '/') < 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to normalize HDFS '%s'\n", path));
    return false;
  }
  return true;
}

bool HDFS_Client::open(const char* path, Open_Mode mode, std::int64_t offset)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  if (!ensure_connected())
    return false;
  int flags = 0;
  switch (mode) {
  case MODE_READ:
    flags = O_RDONLY;
    break;
  case MODE_WRITE:
    flags = O_WRONLY;
    break;
  case MODE_APPEND:
    flags = O_WRONLY | O_APPEND;
    break;
  default:
    ACE_ERROR((LM_ERROR, "Invalid HDFS '%s' open mode %d\n", path, static_cast<int>(mode)));
    errno = EINVAL;
    return false;
  }
  // The file still open is closed as what it was opened for (a writer is
  // flushed), so the new mode is taken only afterwards.
  if (!close(true))
    return false;
  // If normalizing or opening then fails, writable_ already holds the new mode while file_ is
  // null.
  writable_ = mode != MODE_READ;
  if (!normalize(path))
    return false;

  // Buffer and block size 0 take libhdfs defaults; replicas_ sets the replication.
  file_ = hdfsOpenFile(fs_, path_.c_str(), flags, 0, replicas_, 0);
  if (file_ == nullptr) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to open HDFS '%s', errno=%d, %m\n", path_.c_str(), errno));
    return false;
  }
  // The offset is used only for reads with a positive value; after a failed seek the file stays
  // open.
  if (mode == MODE_READ && offset > 0 && hdfsSeek(fs_, file_, offset) < 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to seek HDFS '%s' to offset %q, errno=%d, %m\n", path_.c_str(),
               static_cast<long long>(offset), errno));
    return false;
  }
  return true;
}

bool HDFS_Client::close(bool flush)
{
  if (fs_ == nullptr || file_ == nullptr)
    return true;
  // Without a flush request this counts as flushed; this->flush goes through the virtual slot.
  bool const flushed = !flush || this->flush();
  // A flush that failed over may have replaced the connection and the file.
  int const closed = fs_ != nullptr && file_ != nullptr ? hdfsCloseFile(fs_, file_) : -1;
  // file_ is cleared whatever happened, so a failed close is never retried on the same handle.
  file_ = nullptr;
  if (!flushed || closed != 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to close HDFS '%s', errno=%d, %m\n", path_.c_str(), errno));
    return false;
  }
  return true;
}

ssize_t HDFS_Client::read(void* buf, std::size_t size)
{
  LUMO_CHECK_NOT_NULL(buf, -1);
  LUMO_CHECK_GREATER(size, 0, -1);
  LUMO_CHECK_NOT_NULL(fs_, -1);
  LUMO_CHECK_NOT_NULL(file_, -1);
  // Reading a file opened for writing fails the check with 0, not -1.
  LUMO_CHECK_FALSE(writable_, 0);
  tSize const n = hdfsRead(fs_, file_, buf, call_length(size));
  if (n < 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to read HDFS '%s', errno=%d, %m\n", path_.c_str(), errno));
    return n;
  }
  // Pacing follows the call and charges only the bytes actually moved.
  if (n > 0)
    rate_ctrl_.limit_rate(static_cast<std::size_t>(n));
  return n;
}

ssize_t HDFS_Client::write(const void* buf, std::size_t size)
{
  LUMO_CHECK_NOT_NULL(buf, -1);
  LUMO_CHECK_GREATER(size, 0, -1);
  LUMO_CHECK_NOT_NULL(fs_, -1);
  LUMO_CHECK_NOT_NULL(file_, -1);
  LUMO_CHECK_TRUE(writable_, 0);
  tSize const n = hdfsWrite(fs_, file_, buf, call_length(size));
  if (n < 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to write HDFS '%s', errno=%d, %m\n", path_.c_str(), errno));
    return n;
  }
  if (n > 0)
    rate_ctrl_.limit_rate(static_cast<std::size_t>(n));
  return n;
}

bool HDFS_Client::flush()
{
  LUMO_CHECK_NOT_NULL(fs_, false);
  LUMO_CHECK_NOT_NULL(file_, false);
  // Flushing a reader is a no-op success.
  if (!writable_)
    return true;
  if (hdfsFlush(fs_, file_) != 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to flush HDFS '%s', errno=%d, %m\n", path_.c_str(), errno));
    return false;
  }
  return true;
}

bool HDFS_Client::list_infos(const char* path, HDFS_File_Info& fi)
{
  if (!path_prologue(path))
    return false;
  // errno is cleared so that a null result with errno still 0 reads as an empty directory rather
  // than a failure.
  errno = 0;
  fi.info = hdfsListDirectory(fs_, path_.c_str(), &fi.num);
  if (fi.info == nullptr)
    return errno == 0 || list_failed(path);
  for (int i = 0; i < fi.num; ++i)
    LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(fi.info[i].mName, false);
  return true;
}

bool HDFS_Client::get_dir(const char* path, std::list<Directory_Entry_T<char> >& entries)
{
  HDFS_File_Info fi;
  if (!list_infos(path, fi))
    return false;
  for (int i = 0; i < fi.num; ++i) {
    const hdfsFileInfo& info = fi.info[i];
    Directory_Entry_T<char> entry;
    entry.name = ACE::basename(info.mName, '/');
    entry.stat.st_mode = (info.mKind == kObjectKindFile ? S_IFREG : S_IFDIR) |
                         (static_cast<mode_t>(info.mPermissions) & 07777);
    entry.stat.st_nlink = 1;
    entry.stat.st_size = info.mSize;
    entry.stat.st_blksize = static_cast<blksize_t>(info.mBlockSize);
    // Counted in 512-byte units, rounded down: a size of 1000 gives 1.
    entry.stat.st_blocks = info.mSize / 512;
    entry.stat.st_atime = info.mLastAccess;
    entry.stat.st_mtime = info.mLastMod;
    entries.push_back(entry);
  }
  return true;
}

bool HDFS_Client::list_dir(const char* path, std::vector<Stat>& entries)
{
  HDFS_File_Info fi;
  if (!list_infos(path, fi))
    return false;
  // Guards a negative count, which would otherwise wrap the size_t cast.
  entries.reserve(entries.size() + static_cast<std::size_t>(fi.num > 0 ? fi.num : 0));
  for (int i = 0; i < fi.num; ++i) {
    entries.emplace_back();
    fill_stat(fi.info[i], entries.back());
  }
  return true;
}

// A listing that gave nothing with an error: a path that is gone lists as
// empty; a directory that is there but could not be listed is a failure,
// never an empty directory (a backup would otherwise silently miss it).
bool HDFS_Client::list_failed(const char* path)
{
  // Saved because hdfsExists may overwrite errno.
  int const list_errno = errno;
  if (list_errno == ENOENT) {
    // hdfsExists returns 0 when the path is there.
    if (hdfsExists(fs_, path) == 0) {
      ACE_ERROR((LM_ERROR, "Failed to list an existing HDFS dir '%s'\n", path_.c_str()));
      errno = list_errno;
      return false;
    }
    // The path is confirmed gone, so the listing succeeds as empty.
    if (errno == ENOENT)
      return true;
    // Whether it exists cannot be told: report what made the check fail.
  }
  ACE_Errno_Guard keep(errno);
  ACE_ERROR((LM_ERROR, "Failed to list HDFS dif '%s', errno=%d, %m\n", path_.c_str(), errno));
  return false;
}

bool HDFS_Client::make_dir(const char* path)
{
  if (!path_prologue(path))
    return false;
  if (hdfsCreateDirectory(fs_, path_.c_str()) != 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to make HDFS dir '%s'\n", path_.c_str()));
    return false;
  }
  return true;
}

bool HDFS_Client::stat(const char* path, Stat& st)
{
  if (!path_prologue(path))
    return false;
  // fi owns the single entry and frees it when the method returns.
  HDFS_File_Info fi(hdfsGetPathInfo(fs_, path_.c_str()), 1);
  if (fi.info == nullptr) {
    ACE_Errno_Guard keep(errno);
    // Quiet mode suppresses the log only for ENOENT; other errors are still reported.
    if (!(quiet_absence_ && errno == ENOENT))
      ACE_ERROR((LM_ERROR, "Failed to get HDFS '%s' stat, errno=%d, %m\n", path_.c_str(), errno));
    return false;
  }
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(fi.info->mName, false);
  fill_stat(*fi.info, st);
  return true;
}

void HDFS_Client::fill_stat(const hdfsFileInfo& info, Stat& st)
{
  st.name = ACE::basename(info.mName, '/');
  st.type = info.mKind == kObjectKindFile ? FT_FILE : FT_DIR;
  st.mtime = info.mLastMod;
  st.size = info.mSize;
  st.replication = info.mReplication;
  st.block_size = info.mBlockSize;
  st.owner = info.mOwner != nullptr ? info.mOwner : "";
  st.group = info.mGroup != nullptr ? info.mGroup : "";
  st.permissions = info.mPermissions;
  st.atime = info.mLastAccess;
}

bool HDFS_Client::stat_if_present(const char* path, Stat& st)
{
  quiet_absence_ = true;
  bool const found = stat(path, st);
  // The guard restores stat's errno when the method returns, so the caller sees it.
  ACE_Errno_Guard keep(errno);
  quiet_absence_ = false;
  return found;
}

bool HDFS_Client::set_stat(const char* path, const Stat& st)
{
  if (!path_prologue(path))
    return false;
  // A refused owner change (only the superuser gives entries away) must not
  // cost the mode: a private file would be left readable by everyone.
  bool owned = true;
  if (!st.owner.empty() || !st.group.empty()) {
    // An empty owner or group is passed as null, so libhdfs leaves that part unchanged.
    if (hdfsChown(fs_, path_.c_str(), st.owner.empty() ? nullptr : st.owner.c_str(),
                  st.group.empty() ? nullptr : st.group.c_str()) < 0) {
      ACE_Errno_Guard keep(errno);
      ACE_ERROR((LM_ERROR, "Failed to chown HDFS '%s'\n", path_.c_str()));
      owned = false;
    }
  }
  // A negative value skips chmod; a chmod failure returns false even if the chown worked.
  if (st.permissions >= 0 && hdfsChmod(fs_, path_.c_str(), st.permissions) < 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to chmod HDFS '%s'\n", path_.c_str()));
    return false;
  }
  // -1 leaves that time unchanged; a failure here is logged but does not change the result.
  if ((st.atime > 0 || st.mtime > 0) && hdfsUtime(fs_, path_.c_str(), st.mtime > 0 ? st.mtime : -1,
                                                      st.atime > 0 ? st.atime : -1) < 0) {
    ACE_Errno_Guard keep(errno);
    ACE_ERROR((LM_ERROR, "Failed to update time HDFS '%s'\n", path_.c_str()));
  }
  // After a good chmod the result reports only whether the ownership change succeeded.
  return owned;
}

std::int64_t HDFS_Client::size(const char* path)
{
  Stat st;
  // Any stat failure, including absence, gives -1.
  return stat(path, st) ? st.size : -1;
}

bool HDFS_Client::rm(const char* path)
{
  if (!path_prologue(path))
    return false;
  // The recursive flag removes a directory with its contents; a failure is not logged here.
  return hdfsDelete(fs_, path_.c_str(), 1) == 0;
}

bool HDFS_Client::rename(const char* from, const char* to)
{
  if (!path_prologue(from))
    return false;
  // Copied because the second prologue overwrites path_.
  std::string const source = path_;
  if (!path_prologue(to))
    return false;
  if (hdfsRename(fs_, source.c_str(), path_.c_str()) == 0)
    return true;
  return rename_failed(source, path_);
}

bool HDFS_Client::rename_failed(const std::string& from, const std::string& to)
{
  // A bare EIO from the rename is replaced by the more precise reason rename_refusal finds.
  if (errno == EIO)
    errno = rename_refusal(from, to);
  // A taken target is returned quietly with errno EEXIST, for the caller to handle.
  if (errno == EEXIST)
    return false;
  ACE_Errno_Guard keep(errno);
  ACE_ERROR((LM_ERROR, "Failed to rename HDFS '%s' to '%s', errno=%d, %m\n", from.c_str(), to.c_str(), errno));
  return false;
}

int HDFS_Client::rename_refusal(const std::string& from, const std::string& to)
{
  if (hdfsExists(fs_, from.c_str()) != 0)
    return errno;  // ENOENT, or what made the look-up fail
  HDFS_File_Info fi(hdfsGetPathInfo(fs_, to.c_str()), 1);
  // When the target is absent, nothing more precise is known and the refusal stays EIO.
  if (fi.info == nullptr)
    return errno == ENOENT ? EIO : errno;
  if (fi.info->mKind != kObjectKindDirectory)
    return EEXIST;
  // The NameNode would have moved `from` inside: that name was taken, or
  // the move was refused otherwise (a directory into itself).
  std::string const inside = (to == "/" ? to : to + "/") + ACE::basename(from.c_str(), '/');
  if (hdfsExists(fs_, inside.c_str()) == 0)
    return EEXIST;
  return errno == ENOENT ? EIO : errno;
}

void HDFS_Client::set_cluster_info(const Cluster_Info& info)
{
  // The identity is renewed, ignoring the result, and each cluster NameNode is appended behind any
  // host already listed.
  cluster_ = info;
  renew_kerberos_ticket();
  for (const Cluster_Host_Info& nn : cluster_.namenodes)
    add_namenode(nn.hdfs_host, nn.hdfs_rpc_api_port);
}

bool HDFS_Client::renew_kerberos_ticket()
{
  switch (auth_type_name_to_value(cluster_.auth.c_str())) {
  case AUTH_TYPE_SIMPLE:
    // Under simple authentication, the user changes only when the cluster record names one.
    if (!cluster_.hdfs_user.empty())
      auth_.user = cluster_.hdfs_user;
    return true;
  case AUTH_TYPE_KERBEROS: {
    std::string principal;
    std::string ccache;
    if (!acquire_hdfs_kerberos_ticket(cluster_, principal, ccache)) {
      ACE_Errno_Guard keep(errno);
      ACE_ERROR((LM_ERROR, "Failed to renew HDFS kerberos ticket\n"));
      return false;
    }
    auth_.user = principal;
    auth_.kerb_ticket_cache_path = ccache;
    return true;
  }
  default:
    ACE_ERROR((LM_ERROR, "Failed to renew HDFS kerberos ticket, unknown auth_type=%s\n",
               cluster_.auth.c_str()));
    return false;
  }
}

bool HDFS_Client::is_canceled() const
{
  // Cancellation is ignored while it is deferred.
  return !cancel_deferred_ && opts_.is_canceled && opts_.is_canceled();
}

std::int64_t HDFS_Client::retry_budget() const
{
  std::int64_t const budget = opts_.max_seconds_retry;
  // A negative (unlimited) budget or one above DEFERRED_CANCEL_BUDGET is cut to
  // DEFERRED_CANCEL_BUDGET once cancellation is requested while deferred, so failover still ends.
  bool const bounded = budget >= 0 && budget <= DEFERRED_CANCEL_BUDGET;
  if (cancel_deferred_ && !bounded && opts_.is_canceled && opts_.is_canceled())
    return DEFERRED_CANCEL_BUDGET;
  return budget;
}

bool HDFS_Client::check_and_connect()
{
  // Only the libhdfs internal error starts failover; any other errno returns false unchanged.
  if (errno != LIBHDFS_EINTERNAL)
    return false;
  // With exactly one NameNode there is nothing to switch to: renew and reconnect once, with no
  // wait.
  if (!namenodes_.empty() && std::next(namenodes_.begin()) == namenodes_.end())
    return renew_kerberos_ticket() && reconnect();

  // The current host is marked failed first, so this pass skips it.
  update_namenode_state(host_, false);
  if (all_namenode_invalid()) {
    ACE_ERROR((LM_ERROR, "All namenodes are invalid.\n"));
    return false;
  }
  // Waits start at 1 and grow with no limit on their number, each capped at FAILOVER_MAX_INTERVAL.
  Exponential_Backoff_Iterator wait(1, Exponential_Backoff_Iterator::UNLIMITED, FAILOVER_MAX_INTERVAL, false);
  // A negative budget retries without a time limit; otherwise the loop stops once the cumulated
  // waiting reaches the budget. The budget is recomputed each pass because a deferred cancel can
  // shrink it.
  for (std::int64_t budget = retry_budget(); budget < 0 || static_cast<std::int64_t>(wait.cumulation()) < budget;
       budget = retry_budget()) {
    if (is_canceled())
      return false;
    // The walk resumes where the previous pass stopped and wraps to the front at the end.
    if (namenode_iter_ == namenodes_.end())
      namenode_iter_ = namenodes_.begin();
    while (namenode_iter_ != namenodes_.end()) {
      Namenode& nn = *namenode_iter_++;
      if (!nn.valid)
        continue;
      // Target and cluster record switch to this NameNode before the identity is renewed and the
      // reconnect is tried.
      cluster_.act_hdfs_host = nn.host;
      host_ = nn.host;
      port_ = nn.port;
      if (!renew_kerberos_ticket())
        return false;
      if (reconnect()) {
        reset_namenode_state();
        ACE_DEBUG((LM_INFO, "Reconnected to HDFS namenode %s:%d\n", host_.c_str(), port_));
        return true;
      }
      // A NameNode that failed is skipped for the rest of this pass.
      nn.valid = false;
    }
    wait.sleep();
    ++wait;
    // Every NameNode has failed once; after the wait all are worth another
    // try (the cluster may have finished electing its active NameNode).
    reset_namenode_state();
  }
  return false;
}

void HDFS_Client::add_namenode(const std::string& host, std::uint16_t port)
{
  // Duplicates are judged by host alone; the port of a repeated host is ignored.
  for (const Namenode& nn : namenodes_)
    if (nn.host == host)
      return;
  Namenode nn;
  nn.host = host;
  nn.port = port;
  nn.valid = true;
  // Inserting after the tracked tail keeps the list in the order hosts were added.
  namenode_end_ = namenodes_.insert_after(namenode_end_, nn);
}

// Returns false when the host is not listed.
bool HDFS_Client::update_namenode_state(const std::string& host, bool valid)
{
  for (Namenode& nn : namenodes_) {
    if (nn.host == host) {
      nn.valid = valid;
      return true;
    }
  }
  return false;
}

void HDFS_Client::reset_namenode_state()
{
  for (Namenode& nn : namenodes_)
    nn.valid = true;
}

bool HDFS_Client::all_namenode_invalid() const
{
  for (const Namenode& nn : namenodes_)
    if (nn.valid)
      return false;
  return true;
}
