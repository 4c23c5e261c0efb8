/*
 * Gives the backup-set writer local file access: the factory makes one callback per make call,
 * each callback makes readers, and all of them share one read-only copy of the faults and one
 * Local_Stats. A reader checks the stop and the fault sets before each real system call, so a test
 * can make chosen files drop out or fail at open, mid-read or close. Listings come from readdir,
 * with fstatat on each name.
 */
#include "testing/localfs/local_backup_callback.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "testing/localfs/local_status.h"

namespace localfs {

namespace {

class Local_File_Reader : public MTF::IFile_Reader {
public:
  Local_File_Reader(const std::shared_ptr<const Backup_Faults>& faults,
                    const std::shared_ptr<Local_Stats>& stats)
    : faults_(faults), stats_(stats), fd_(-1), delivered_(0)
  {
  }

  ~Local_File_Reader() override
  {
    if (fd_ >= 0)
      ::close(fd_);
  }

  MTF::Error_Code open(const char* path) override
  {
    path_ = path;
    // The stop is checked before the other open faults, so the open that raises it fails even for
    // a path also listed in skip_open.
    if (faults_->stop.cuts_short(path_, "open"))
      return MTF::E_FAILED;
    if (faults_->skip_open.count(path_) != 0)
      return MTF::E_SKIP;
    if (faults_->fail_open.count(path_) != 0)
      return MTF::E_FAILED;
    // O_NOFOLLOW makes a symlink at the path fail to open (E_FAILED); a file gone since the
    // listing (ENOENT) is skipped instead.
    fd_ = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0)
      return errno == ENOENT ? MTF::E_SKIP : MTF::E_FAILED;
    // delivered_ restarts for each opened file, and only a successful open is counted, so open_now
    // follows real descriptors.
    delivered_ = 0;
    stats_->note_open();
    return MTF::E_OK;
  }

  bool is_open() const override { return fd_ >= 0; }

  MTF::Error_Code read(MTF::Buffer& buf) override
  {
    if (faults_->stop.cuts_short(path_, "read"))
      return MTF::E_FAILED;
    // With the default mid_read_after of 1, the first read passes and every later read on a listed
    // path answers the fault; with 0, the first read already does. The descriptor stays open for
    // close to release.
    if (delivered_ >= faults_->mid_read_after) {
      if (faults_->skip_mid_read.count(path_) != 0)
        return MTF::E_SKIP;
      if (faults_->fail_mid_read.count(path_) != 0)
        return MTF::E_FAILED;
    }
    std::uint32_t want = buf.size();
    // Example: a 64 KiB buffer with max_read 1000 gives reads of at most 1000 bytes.
    if (faults_->max_read != 0 && faults_->max_read < want)
      want = faults_->max_read;
    std::uint32_t got = 0;
    // Loops over short reads until want bytes or end of file; a got of 0 tells the caller the file
    // has ended.
    while (got < want) {
      ssize_t r = ::read(fd_, buf.addr() + got, want - got);
      if (r < 0 && errno == EINTR)
        continue;
      if (r < 0)
        return MTF::E_FAILED;
      if (r == 0)
        break;
      got += static_cast<std::uint32_t>(r);
    }
    buf.used_size(got);
    delivered_ += got;
    return MTF::E_OK;
  }

  MTF::Error_Code close() override
  {
    // Closing a reader that is not open fails without touching the counts.
    if (fd_ < 0)
      return MTF::E_FAILED;
    ::close(fd_);
    fd_ = -1;
    stats_->note_close();
    // The descriptor is already closed and counted here, so a close failed by the faults still
    // lowers open_now.
    if (faults_->stop.cuts_short(path_, "close"))
      return MTF::E_FAILED;
    return faults_->fail_close.count(path_) != 0 ? MTF::E_FAILED : MTF::E_OK;
  }

private:
  std::shared_ptr<const Backup_Faults> faults_;
  std::shared_ptr<Local_Stats> stats_;
  std::string path_;
  int fd_;
  std::uint64_t delivered_;
};

class Local_Backup_Callback : public MTF::IBackup_Callback {
public:
  Local_Backup_Callback(const std::shared_ptr<const Backup_Faults>& faults,
                    const std::shared_ptr<Local_Stats>& stats)
    : faults_(faults), stats_(stats)
  {
  }

  char directory_separator() const override { return '/'; }

  bool lstat(const char* path, MTF::Callback_Stat& out) override
  {
    // Counted before the check, so null paths and failed lstat calls are counted too.
    ++stats_->backup_lstats;
    struct stat st;
    if (path == nullptr || ::lstat(path, &st) != 0)
      return false;
    to_callback_stat(st, out);
    return true;
  }

  ssize_t readlink(const char* path, char* buf, std::size_t size) override
  {
    // The result passes through unchanged: the link text is not NUL-terminated, and -1 means
    // failure.
    return ::readlink(path, buf, size);
  }

  MTF::IFile_Reader_var make_file_reader() override
  {
    return MTF::IFile_Reader_var(new Local_File_Reader(faults_, stats_));
  }

  bool lists_with_status() const override { return faults_->lists_with_status; }

  bool read_dir_stats(const char* path, std::vector<MTF::Listed_Entry>& entries) override
  {
    // When listing fails, entries is left as it was.
    Directory_Entry_List listed;
    if (!read_dirs(path, listed))
      return false;
    for (const Directory_Entry_T<char>& e : listed) {
      entries.emplace_back();
      entries.back().name = e.name;
      to_callback_stat(e.stat, entries.back().st);
    }
    return true;
  }

  bool read_dirs(const char* path, Directory_Entry_List& entries) override
  {
    DIR* dir = ::opendir(path);
    // A directory gone since it was listed counts as empty (true with no entries); any other open
    // error is a failure.
    if (dir == nullptr)
      return errno == ENOENT;
    int dfd = ::dirfd(dir);
    bool ok = true;
    while (struct dirent* d = ::readdir(dir)) {
      std::string name = d->d_name;
      if (name == "." || name == "..")
        continue;
      Directory_Entry_T<char> e;
      e.name = name;
      // fstatat relative to the open directory needs no built path, and AT_SYMLINK_NOFOLLOW gives
      // a link its own status. An entry removed after readdir is dropped; any other error ends the
      // listing with false and keeps the entries already appended.
      if (::fstatat(dfd, d->d_name, &e.stat, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
          continue;
        ok = false;
        break;
      }
      entries.push_back(e);
    }
    ::closedir(dir);
    return ok;
  }

private:
  std::shared_ptr<const Backup_Faults> faults_;
  std::shared_ptr<Local_Stats> stats_;
};

}  // namespace

// The faults are copied once into shared read-only storage. The copied Stop_During shares its
// raised flag with the caller's, so a test sees whether the stop arrived.
Local_Backup_Callback_Factory::Local_Backup_Callback_Factory(const Backup_Faults& faults)
  : faults_(std::make_shared<Backup_Faults>(faults)), stats_(std::make_shared<Local_Stats>())
{
}

MTF::IBackup_Callback_var Local_Backup_Callback_Factory::make()
{
  int call = stats_->note_make();
  // Example: empty_make_from 3 gives callbacks on calls 1 and 2 and empty answers from call 3 on.
  // Empty answers still count in makes.
  if (faults_->empty_make_from != 0 && call >= faults_->empty_make_from) {
    ++stats_->empty_makes;
    return MTF::IBackup_Callback_var();
  }
  return MTF::IBackup_Callback_var(new Local_Backup_Callback(faults_, stats_));
}

}  // namespace localfs
