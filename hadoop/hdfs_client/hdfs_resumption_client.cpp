/*
 * Wraps each HDFS_Client operation in a retry loop that fails over NameNodes between attempts, so
 * a transfer can outlive a broken connection or a standby switch. A Retry_Frame holds one
 * operation's backoff; each call to again checks for cancel, fails over through check_and_connect,
 * checks the retry budget and sleeps. Written bytes go into a bounded in-memory log (write_buff_),
 * whose offsets are file offsets, and durable_ marks how far the file is known flushed. After a
 * write failure the file is reopened for append, and the log replays from the file's own length.
 * Reads remember their offset and reopen there; metadata calls are repeated whole, and rename
 * first checks whether an earlier attempt already took effect.
 */
#include "hadoop/hdfs_client/hdfs_resumption_client.h"

#include <ace/Log_Msg.h>
#include <ace/OS_Errno.h>

#include <algorithm>
#include <cerrno>

#include "host/util/exponential_backoff_iterator.h"

// What every operation does between two attempts: fail over, check the
// budget, wait.
class HDFS_Resumption_Client::Retry_Frame {
public:
  explicit Retry_Frame(HDFS_Resumption_Client& client)
    : client_(client), wait_(1, Exponential_Backoff_Iterator::UNLIMITED, MAX_INTERVAL, true)
  {
  }

  // After a failed attempt (errno as the failure left it): true when the
  // connection is good again and the next attempt may start.
  bool again(int line)
  {
    // Cancel is checked first, so a stopped job neither fails over nor sleeps.
    if (client_.cut_short())
      return false;
    // check_and_connect acts only on libhdfs's errno 255, so any other failure ends the retries
    // here.
    if (!client_.check_and_connect())
      return false;
    // The budget is compared with the seconds already slept: with a budget of 30 and 31 s slept,
    // the call gives up. A negative budget never ends the retries.
    std::int64_t const budget = client_.retry_budget();
    if (budget >= 0 && static_cast<std::int64_t>(wait_.cumulation()) >= budget)
      return false;
    // An exhausted backoff iterator also ends the retries.
    if (!(wait_ != end_))
      return false;
    ACE_Log_Msg* log = ACE_Log_Msg::instance();
    // Makes the log line carry this file, the caller's line and the failure's errno, not the
    // location of this helper.
    log->conditional_set(__FILE__, line, 0, errno);
    log->log(LM_INFO, "Retry(%d) %N:%l at %u second(s) later.\n", retry_, *wait_);
    wait_.sleep();
    ++retry_;
    ++wait_;
    return true;
  }

private:
  HDFS_Resumption_Client& client_;
  int retry_ = 1;
  Exponential_Backoff_Iterator wait_;
  Exponential_Backoff_Iterator const end_;
};

HDFS_Resumption_Client::HDFS_Resumption_Client() : write_buff_(WRITE_LOG_CAPACITY, 0) {}

HDFS_Resumption_Client::~HDFS_Resumption_Client() {}

bool HDFS_Resumption_Client::set_write_log_capacity(std::size_t capacity)
{
  // Zero is refused because write splits data into pieces of at most the capacity. A change while
  // a writer is open is refused, since the log then holds bytes that may still need replaying.
  if (capacity == 0 || (is_open() && is_writable()))
    return false;
  write_buff_.set_capacity(capacity);
  return true;
}

bool HDFS_Resumption_Client::open(const char* path, Open_Mode mode, std::int64_t offset)
{
  // Unlike the base, an open file stays open and success is reported without looking at path or
  // mode.
  if (is_open())
    return true;
  if (path == nullptr || *path == '\0')
    return HDFS_Client::open(path, mode, offset);
  // Kept so that read and write can reopen the same file after a failover.
  path_ = path;
  // The log belongs to one file: whatever it held is of no use to the next.
  write_buff_.reset(0);
  durable_ = 0;
  if (mode == MODE_READ)
    read_offset_ = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;

  Retry_Frame frame(*this);
  for (;;) {
    if (cut_short())
      return false;
    errno = 0;
    if (HDFS_Client::open(path, mode, offset))
      break;
    // A missing file is final. Any other failure fails over and tries again for as long as the
    // frame allows.
    if (errno == ENOENT || !frame.again(__LINE__))
      return false;
  }
  if (mode != MODE_APPEND)
    return true;
  // Appending: the log starts where the file ends now.
  std::int64_t const length = HDFS_Client::size(path_.c_str());
  if (length < 0) {
    // Without the length the log cannot be aligned with the file, so the file is let go of
    // unflushed.
    HDFS_Client::close(false);
    return false;
  }
  // For example, a 4096-byte file gives a log starting at 4096, so replay_lost can match the log
  // against the file length it finds after a reconnect.
  write_buff_.reset(static_cast<std::uint64_t>(length));
  durable_ = static_cast<std::uint64_t>(length);
  return true;
}

ssize_t HDFS_Resumption_Client::read(void* buf, std::size_t size)
{
  Retry_Frame frame(*this);
  // The first pass reads from the handle as opened; each later pass reopens the file at
  // read_offset_, the first byte not yet returned.
  for (bool reopen = false;; reopen = true) {
    if (cut_short())
      return -4;
    errno = 0;
    // A reopen that fails with anything but ENOENT falls through to failover, just like a failed
    // read.
    if (reopen && !HDFS_Client::open(path_.c_str(), MODE_READ, static_cast<std::int64_t>(read_offset_))) {
      if (errno == ENOENT) {
        ACE_DEBUG((LM_WARNING, "File not found that failed to open '%s' and skip it.\n", path_.c_str()));
        // -3 means the file is gone and is skipped with a warning. The loop otherwise ends with -2
        // when the retries are spent, and with -4 on cancel.
        return -3;
      }
    }
    else {
      ssize_t const n = HDFS_Client::read(buf, size);
      if (n >= 0) {
        // The offset advances by exactly what was returned, so a reopen resumes right after it.
        read_offset_ += static_cast<std::uint64_t>(n);
        return n;
      }
      if (errno == ENOENT)
        return -3;
    }
    if (!frame.again(__LINE__))
      return -2;
  }
}

ssize_t HDFS_Resumption_Client::write(const void* buf, std::size_t size)
{
  if (buf == nullptr || size == 0 || !is_open() || !is_writable())
    return HDFS_Client::write(buf, size);  // its checks say what is wrong
  const char* const bytes = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < size) {
    // Each piece fits the log whole, so it can be replayed after a failure. With a capacity of 1
    // MiB, a 3.5 MiB write goes as three 1 MiB pieces and one of 0.5 MiB.
    std::size_t const piece = std::min(size - done, write_buff_.capacity());
    ssize_t const n = write_piece(bytes + done, piece);
    if (n < 0)
      return -1;
    done += static_cast<std::size_t>(n);
    // A short piece ends the call; the rest is left to the caller, as with a plain write.
    if (static_cast<std::size_t>(n) < piece)
      break;
  }
  return static_cast<ssize_t>(done);
}

ssize_t HDFS_Resumption_Client::write_piece(const char* buf, std::size_t size)
{
  Retry_Frame frame(*this);
  // The first pass writes. Each later pass follows a successful failover in again, so it only
  // reopens and replays before writing what remains.
  for (bool reconnected = false;; reconnected = true) {
    if (cut_short())
      return -1;
    ssize_t lost;
    if (!reconnected) {
      // The unflushed bytes plus this piece must fit the log; otherwise the logged bytes are first
      // made durable by a flush.
      if (!keep_log_within_bound(size))
        return -1;
      errno = 0;
      ssize_t const n = HDFS_Client::write(buf, size);
      if (n >= 0) {
        log_written(buf, static_cast<std::size_t>(n));
        return n;
      }
      // lost is the count of leading bytes of this piece that the reopened file already holds.
      lost = write_lost();
    }
    else {
      lost = replay_lost();
    }
    if (lost >= 0) {
      std::size_t const skip = static_cast<std::size_t>(lost);
      // The whole piece reached the file before the failure, so it is only logged.
      if (skip >= size) {
        log_written(buf, size);
        return static_cast<ssize_t>(size);
      }
      errno = 0;
      ssize_t const n = HDFS_Client::write(buf + skip, size - skip);
      if (n >= 0) {
        // The skipped head is logged too, since the file now holds it as well.
        log_written(buf, skip + static_cast<std::size_t>(n));
        return static_cast<ssize_t>(skip) + n;
      }
    }
    // A failure that is not the connection's is final.
    if (is_open() && errno != LIBHDFS_EINTERNAL)
      return -1;
    if (!frame.again(__LINE__))
      return -1;
  }
}

bool HDFS_Resumption_Client::keep_log_within_bound(std::size_t size)
{
  // For example, capacity 1000, log end 900, durable_ 500 and size 700 give 400 + 700 = 1100 >
  // 1000, so a flush is made. Afterwards durable_ equals the log end, and 700 fits.
  if (write_buff_.end() - durable_ + size <= write_buff_.capacity())
    return true;
  ++bound_flushes_;
  // This is the retrying flush below, which moves durable_ to the log end when it succeeds.
  return flush();
}

void HDFS_Resumption_Client::log_written(const char* buf, std::size_t size)
{
  if (write_buff_.write(buf, size))
    return;
  // No memory to keep them: make them durable instead, so they never need
  // replaying.
  if (HDFS_Client::flush())
    durable_ = write_buff_.end();
}

ssize_t HDFS_Resumption_Client::write_lost()
{
  if (!check_and_connect())
    return -1;
  return replay_lost();
}

ssize_t HDFS_Resumption_Client::replay_lost()
{
  errno = 0;
  // Writing continues at the file's current end, so the file is reopened for append.
  if (!HDFS_Client::open(path_.c_str(), MODE_APPEND, 0))
    return -1;
  std::int64_t const length = HDFS_Client::size(path_.c_str());
  if (length < 0)
    return -1;
  // Replay starts at the file's length, so bytes the file already holds are not sent again.
  std::uint64_t offset = static_cast<std::uint64_t>(length);
  for (;;) {
    const char* data = nullptr;
    std::int64_t len = 0;
    // When the log cannot serve this offset, the file cannot be completed from it. EIO, not 255,
    // makes the callers treat this as final.
    if (!write_buff_.read(offset, data, len)) {
      ACE_ERROR((LM_ERROR, "Failed to resume write.\n"));
      errno = EIO;
      return -1;
    }
    // A non-positive len ends the replay. Its negation is returned, and write_piece skips that
    // many bytes at the head of its piece as already in the file.
    if (len <= 0)
      return static_cast<ssize_t>(-len);
    errno = 0;
    ssize_t const n = HDFS_Client::write(data, static_cast<std::size_t>(len));
    // A zero count is a failure too, so the loop cannot spin without progress.
    if (n <= 0)
      return -1;
    offset += static_cast<std::uint64_t>(n);
  }
}

bool HDFS_Resumption_Client::flush()
{
  bool const flushed = finish_writer([this] { return HDFS_Client::flush(); },
                                     [this] { return HDFS_Client::flush(); }, __LINE__);
  // Only a writer's flush makes logged bytes durable; a reader's flush leaves the log alone.
  if (flushed && is_writable())
    durable_ = write_buff_.end();
  return flushed;
}

bool HDFS_Resumption_Client::close(bool flush)
{
  // A stopped run gives up the file it has open: it is let go of unflushed
  // at once, so that it is never flushed later on a connection's way out
  // (the caller removes what it was writing).
  if (cut_short()) {
    HDFS_Client::close(false);
    errno = ECANCELED;
    return false;
  }
  // The first attempt uses the caller's flush flag. Once the log has been replayed, the reopened
  // handle is closed without it.
  return finish_writer([this, flush] { return HDFS_Client::close(flush); },
                       [this] { return HDFS_Client::close(false); }, __LINE__);
}

bool HDFS_Resumption_Client::finish_writer(const std::function<bool()>& attempt,
                                           const std::function<bool()>& after_replay, int line)
{
  // Only a writer has anything to recover: the log is of no use to a reader
  // (whose failed close loses nothing) or when no file is open.
  bool const writer = is_open() && is_writable();
  Retry_Frame frame(*this);
  for (bool reconnected = false;; reconnected = true) {
    if (cut_short())
      return false;
    ssize_t lost;
    if (!reconnected) {
      errno = 0;
      if (attempt())
        return true;
      if (!writer)
        return false;
      lost = write_lost();
    }
    else {
      lost = replay_lost();
    }
    // A successful replay clears errno, so the errno tested below is after_replay's own; a failed
    // replay keeps its errno.
    errno = lost >= 0 ? 0 : errno;
    if (lost >= 0 && after_replay())
      return true;
    // A failure that is not the connection's is final.
    if (is_open() && errno != LIBHDFS_EINTERNAL)
      return false;
    if (!frame.again(line))
      return false;
  }
}

bool HDFS_Resumption_Client::retry_plain(const std::function<bool()>& attempt, int line,
                                         const std::function<bool()>& done_before)
{
  Retry_Frame frame(*this);
  for (bool retry = false;; retry = true) {
    if (cut_short())
      return false;
    errno = 0;
    // On a retry, done_before can show that an earlier attempt took effect before the connection
    // broke. For rename, `from` gone and `to` present counts as done, rather than as the ENOENT a
    // repeat would give.
    if (retry && done_before && done_before())
      return true;
    // errno is cleared again so that done_before's look-up leaves no stale value for the attempt.
    errno = 0;
    if (attempt())
      return true;
    if (!frame.again(line))
      return false;
  }
}

bool HDFS_Resumption_Client::get_dir(const char* path, std::list<Directory_Entry_T<char> >& entries)
{
  return retry_plain([&] { return HDFS_Client::get_dir(path, entries); }, __LINE__);
}

bool HDFS_Resumption_Client::list_dir(const char* path, std::vector<Stat>& entries)
{
  return retry_plain([&] { return HDFS_Client::list_dir(path, entries); }, __LINE__);
}

bool HDFS_Resumption_Client::make_dir(const char* path)
{
  return retry_plain([&] { return HDFS_Client::make_dir(path); }, __LINE__);
}

bool HDFS_Resumption_Client::stat(const char* path, Stat& st)
{
  return retry_plain([&] { return HDFS_Client::stat(path, st); }, __LINE__);
}

bool HDFS_Resumption_Client::set_stat(const char* path, const Stat& st)
{
  return retry_plain([&] { return HDFS_Client::set_stat(path, st); }, __LINE__);
}

bool HDFS_Resumption_Client::rename(const char* from, const char* to)
{
  return retry_plain([&] { return HDFS_Client::rename(from, to); }, __LINE__,
                     [&] { return moved(from, to); });
}

bool HDFS_Resumption_Client::cut_short() const
{
  if (!is_canceled())
    return false;
  // Every loop that stops here returns with ECANCELED, not with the errno of whatever attempt was
  // cut.
  errno = ECANCELED;
  return true;
}

bool HDFS_Resumption_Client::moved(const char* from, const char* to)
{
  Stat st;
  // stat_if_present gives no error line for a missing path. The errno test separates a `from` that
  // is gone from a look-up that failed.
  return !HDFS_Client::stat_if_present(from, st) && errno == ENOENT && HDFS_Client::stat_if_present(to, st);
}
