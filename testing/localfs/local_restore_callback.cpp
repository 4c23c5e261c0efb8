/*
 * Gives the backup-set reader local file access for restores: the factory makes callbacks,
 * callbacks make writers, and all of them share one read-only copy of the faults and one
 * Local_Stats. A writer creates the file the reader names, which may be an unfinished copy, but
 * checks faults under the name that file will finally have. Moves and set-asides use renameat2
 * with RENAME_NOREPLACE, so they never overwrite what stands in place. Faults can fail writes or
 * the first moves to a target, drop another run's copy into a target just before its first move,
 * or raise the job's stop at a chosen step.
 */
#include "testing/localfs/local_restore_callback.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ace/Log_Msg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/util/mkdir_p.h"
#include "testing/localfs/local_status.h"

namespace localfs {

const char* const ANOTHER_RUNS_COPY = "another run's complete copy\n";

namespace {

// Another run's restore puts its complete copy at `path`, where nothing
// stands.
void put_another_runs_copy(const char* path)
{
  // O_EXCL leaves anything already at the path alone, and a partial write removes the file, so the
  // copy is either complete or absent. Errors are not reported.
  int const fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  std::size_t const size = std::strlen(ANOTHER_RUNS_COPY);
  bool const written = ::write(fd, ANOTHER_RUNS_COPY, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (!written)
    ::unlink(path);
}

// The target a restored file's unfinished copy stands for, as the faults
// name files; any other path as it is.
std::string final_name_of(const std::string& path)
{
  // Example: "dir/.a.txt.unfinished-restore-7" gives slash 4 and mark 10, passes the leading-dot
  // check and yields "dir/a.txt". A name without the dot or the mark comes back unchanged.
  std::size_t const slash = path.rfind('/') + 1;  // npos + 1: 0
  std::size_t const mark = path.find(".unfinished-restore-", slash);
  if (mark == std::string::npos || path.compare(slash, 1, ".") != 0)
    return path;
  return path.substr(0, slash) + path.substr(slash + 1, mark - slash - 1);
}

bool id_of_user(const std::string& name, uid_t& uid)
{
  std::vector<char> buf(4096);
  struct passwd pw;
  struct passwd* found = nullptr;
  // False when the lookup fails or the name is unknown; uid is then left as it was.
  if (::getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr)
    return false;
  uid = pw.pw_uid;
  return true;
}

bool id_of_group(const std::string& name, gid_t& gid)
{
  std::vector<char> buf(4096);
  struct group gr;
  struct group* found = nullptr;
  if (::getgrnam_r(name.c_str(), &gr, buf.data(), buf.size(), &found) != 0 || found == nullptr)
    return false;
  gid = gr.gr_gid;
  return true;
}

bool set_times(const char* path, std::uint64_t atime, std::uint64_t mtime)
{
  // A zero time means that time is left alone (UTIME_OMIT), and both zero skips the call. Times
  // are whole seconds, and AT_SYMLINK_NOFOLLOW sets a link's own times.
  if (atime == 0 && mtime == 0)
    return true;
  struct timespec ts[2];
  ts[0].tv_sec = static_cast<time_t>(atime);
  ts[0].tv_nsec = atime == 0 ? UTIME_OMIT : 0;
  ts[1].tv_sec = static_cast<time_t>(mtime);
  ts[1].tv_nsec = mtime == 0 ? UTIME_OMIT : 0;
  return ::utimensat(AT_FDCWD, path, ts, AT_SYMLINK_NOFOLLOW) == 0;
}

class Local_File_Writer : public MTF::File_Writer_Base {
public:
  Local_File_Writer(const std::shared_ptr<const Restore_Faults>& faults,
                    const std::shared_ptr<Local_Stats>& stats)
    : faults_(faults), stats_(stats), fd_(-1)
  {
  }

  ~Local_File_Writer() override
  {
    if (fd_ >= 0)
      ::close(fd_);
  }

  MTF::Error_Code open(const char* path, std::uint64_t size) override
  {
    return open_as(path, path, size);
  }

  // The write faults name the file by the name it will have.
  MTF::Error_Code open_as(const char* path, const char* final_path, std::uint64_t) override
  {
    // path is the file actually created; final_path only names it for the faults and the stop.
    path_ = final_path;
    if (faults_->stop.cuts_short(path_, "open"))
      return MTF::E_FAILED;
    // Mode 0600 while writing; set_stat applies the restored mode later. O_TRUNC drops an earlier
    // attempt's content, and O_NOFOLLOW refuses to write through a link.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
      return MTF::E_FAILED;
    stats_->note_open();
    return MTF::E_OK;
  }

  bool is_open() const override { return fd_ >= 0; }

  MTF::Error_Code write(const char* data, std::size_t size) override
  {
    // Checked on every write call. A path in fail_write short-circuits before the stop check, so
    // its writes never raise the stop.
    if (faults_->fail_write.count(path_) != 0 || faults_->stop.cuts_short(path_, "write"))
      return MTF::E_FAILED;
    // Retries after EINTR and continues after short writes until every byte is written.
    while (size > 0) {
      ssize_t w = ::write(fd_, data, size);
      if (w < 0 && errno == EINTR)
        continue;
      if (w < 0)
        return MTF::E_FAILED;
      data += w;
      size -= static_cast<std::size_t>(w);
    }
    return MTF::E_OK;
  }

  MTF::Error_Code close() override
  {
    if (fd_ < 0)
      return MTF::E_FAILED;
    // The descriptor is released and counted even when close or the stop fails the call.
    int rc = ::close(fd_);
    fd_ = -1;
    stats_->note_close();
    if (faults_->stop.cuts_short(path_, "close"))
      return MTF::E_FAILED;
    return rc == 0 ? MTF::E_OK : MTF::E_FAILED;
  }

private:
  std::shared_ptr<const Restore_Faults> faults_;
  std::shared_ptr<Local_Stats> stats_;
  std::string path_;
  int fd_;
};

class Local_Restore_Callback : public MTF::Restore_Callback_Base {
public:
  Local_Restore_Callback(const std::shared_ptr<const Restore_Faults>& faults,
                         const std::shared_ptr<Local_Stats>& stats)
    : faults_(faults), stats_(stats)
  {
  }

  char directory_separator() const override { return '/'; }

  bool unlink(const char* path) override
  {
    // Recorded before the unlink, so failed attempts also appear in unlinked().
    stats_->note_unlink(path);
    return ::unlink(path) == 0;
  }

  bool mkdir_p(const char* path) override { return ::mkdir_p(path, 0755) == 0; }

  MTF::Error_Code symlink(const char* target, const char* path) override
  {
    return ::symlink(target, path) == 0 ? MTF::E_OK : MTF::E_FAILED;
  }

  MTF::Error_Code set_stat(const char* path, const MTF::Callback_Stat& st) override
  {
    // The stop is matched by the final name, so it hits the unfinished copy and the file in place
    // alike.
    if (faults_->stop.cuts_short(final_name_of(path), "attrs"))
      return MTF::E_FAILED;
    bool ok = true;
    // Owners change only when running as root. -1 leaves a uid or gid unchanged, so an unknown
    // owner or group name keeps the current one; lchown does not follow a link.
    if (::geteuid() == 0) {
      uid_t uid = static_cast<uid_t>(-1);
      gid_t gid = static_cast<gid_t>(-1);
      if (!st.owner.empty())
        id_of_user(st.owner, uid);
      if (!st.group.empty())
        id_of_group(st.group, gid);
      ok = ::lchown(path, uid, gid) == 0;
    }
    // chmod would follow a link, so links and a zero mode keep their permission bits; 07777 keeps
    // the setuid, setgid and sticky bits. Each step runs even after an earlier one failed, because
    // the call comes before && ok.
    if (st.mode != 0 && !S_ISLNK(st.mode))
      ok = ::chmod(path, static_cast<mode_t>(st.mode & 07777)) == 0 && ok;
    ok = set_times(path, st.atime, st.mtime) && ok;
    return ok ? MTF::E_OK : MTF::E_FAILED;
  }

  MTF::Error_Code set_dir_time(const char* path, std::uint64_t, std::uint64_t atime,
                               std::uint64_t mtime) override
  {
    // The second argument is not used.
    return set_times(path, atime, mtime) ? MTF::E_OK : MTF::E_FAILED;
  }

  MTF::IFile_Writer_var make_file_writer() override
  {
    return MTF::IFile_Writer_var(new Local_File_Writer(faults_, stats_));
  }

  MTF::Error_Code move(const char* from, const char* to) override
  {
    // Example: fail_moves_to {"t": 2} fails the first two moves to t and lets the third through. A
    // failing first move returns here, so a target in both fault sets never receives the other
    // run's copy.
    int const nth = stats_->note_move_to(to);
    auto const failing = faults_->fail_moves_to.find(to);
    if (failing != faults_->fail_moves_to.end() && nth <= failing->second)
      return MTF::E_FAILED;
    if (nth == 1 && faults_->taken_before_move.count(to) != 0)
      put_another_runs_copy(to);
    // With RENAME_NOREPLACE, a target that exists (another run's copy, for example) answers E_SKIP
    // and stays in place.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
      return MTF::E_OK;
    return errno == EEXIST ? MTF::E_SKIP : MTF::E_FAILED;
  }

  MTF::Error_Code set_aside(const char* path, const char* aside) override
  {
    struct stat st;
    // Nothing at the path means there is nothing to set aside (E_SKIP).
    if (::lstat(path, &st) != 0)
      return errno == ENOENT ? MTF::E_SKIP : MTF::E_FAILED;
    if (S_ISDIR(st.st_mode)) {
      ACE_ERROR((LM_ERROR, "Failed to restore '%s': a directory stands there.\n", path));
      return MTF::E_FAILED;
    }
    // A path removed between lstat and rename is skipped too. An aside name that already exists
    // gives EEXIST and fails with a log line.
    if (::renameat2(AT_FDCWD, path, AT_FDCWD, aside, RENAME_NOREPLACE) == 0)
      return MTF::E_OK;
    if (errno == ENOENT)
      return MTF::E_SKIP;
    ACE_ERROR((LM_ERROR, "Failed to set '%s' aside as '%s', errno=%d.\n", path, aside, errno));
    return MTF::E_FAILED;
  }

  MTF::Error_Code file_at(const char* path) override
  {
    struct stat st;
    if (::lstat(path, &st) != 0)
      return errno == ENOENT ? MTF::E_SKIP : MTF::E_FAILED;
    // Only a regular file answers E_OK; a link to one does not, because lstat does not follow it.
    return S_ISREG(st.st_mode) ? MTF::E_OK : MTF::E_FAILED;
  }

  MTF::Error_Code lstat(const char* path, MTF::Callback_Stat& out) override
  {
    // Counted before the lstat, so failed calls are counted too.
    ++stats_->lstats;
    struct stat st;
    if (::lstat(path, &st) != 0)
      return errno == ENOENT ? MTF::E_SKIP : MTF::E_FAILED;
    to_callback_stat(st, out);
    return MTF::E_OK;
  }

private:
  std::shared_ptr<const Restore_Faults> faults_;
  std::shared_ptr<Local_Stats> stats_;
};

}  // namespace

Local_Restore_Callback_Factory::Local_Restore_Callback_Factory(const Restore_Faults& faults)
  : faults_(std::make_shared<Restore_Faults>(faults)), stats_(std::make_shared<Local_Stats>())
{
}

MTF::IRestore_Callback_var Local_Restore_Callback_Factory::make()
{
  int call = stats_->note_make();
  // As with the backup factory, calls from empty_make_from on get an empty answer and are counted
  // in both makes and empty_makes.
  if (faults_->empty_make_from != 0 && call >= faults_->empty_make_from) {
    ++stats_->empty_makes;
    return MTF::IRestore_Callback_var();
  }
  return MTF::IRestore_Callback_var(new Local_Restore_Callback(faults_, stats_));
}

}  // namespace localfs
