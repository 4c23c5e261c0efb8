#ifndef HADOOP_HDFS_CLIENT_HDFS_RESUMPTION_CLIENT_H
#define HADOOP_HDFS_CLIENT_HDFS_RESUMPTION_CLIENT_H

// The HDFS client for long transfers. Each operation runs the plain
// client's and, when it fails in a way NameNode failover can repair (errno
// 255), fails over, waits with an exponential back-off (1 s doubling up to
// MAX_INTERVAL) and tries again, until it succeeds, the retry budget
// (Options::max_seconds_retry; -1: none) is spent or the job is canceled.
//
// Reads resume at the offset already delivered. Writes keep a log of the
// bytes that the NameNode may not hold yet: after a reconnection the file is
// reopened for append and the part of the log the new NameNode has not got
// is written again, so no byte is lost and none is written twice.
//
// The log is bounded: it never holds more than write_log_capacity() bytes
// (WRITE_LOG_CAPACITY unless set otherwise). The bytes at risk are those
// written since the last successful flush (a flushed byte survives any
// reconnection), so before a write would make them more than the log can
// hold, the client flushes and the log may let go of everything older. A
// write longer than the log goes out in pieces of at most its size. Memory
// per client is therefore the bound, however long the file.
//
// Results besides the plain client's: read -4 canceled, -3 the file is gone,
// -2 failover failed or the budget is spent; write -1 for every failure. A
// call that the job's cancel cuts short (HDFS_Client::is_canceled) fails
// with errno ECANCELED and logs nothing; a close cut short lets go of the
// open file unflushed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "hadoop/hdfs_client/hdfs_client.h"
#include "host/util/circular_buffer.h"

class HDFS_Resumption_Client : public HDFS_Client {
public:
  // The longest back-off wait between two attempts, seconds.
  static constexpr std::uint32_t MAX_INTERVAL = 60;
  // The default bound of the write log: what one client may hold in memory
  // to replay, and how much it writes between the flushes that bound it.
  // Each restore channel has a client: at 4 channels the logs take 16 MiB
  // of the servant's 64 MiB, and a flush every 4 one-MiB chunks costs a
  // pipeline round trip per 4 MiB.
  static constexpr std::size_t WRITE_LOG_CAPACITY = 4u << 20;

  HDFS_Resumption_Client();
  ~HDFS_Resumption_Client() override;

  // While a file is open: true and nothing changes (close it first).
  bool open(const char* path, Open_Mode mode, std::int64_t offset) override;
  bool close(bool flush) override;
  ssize_t read(void* buf, std::size_t size) override;
  ssize_t write(const void* buf, std::size_t size) override;
  bool flush() override;
  bool get_dir(const char* path, std::list<Directory_Entry_T<char> >& entries) override;
  bool list_dir(const char* path, std::vector<Stat>& entries) override;
  bool make_dir(const char* path) override;
  bool stat(const char* path, Stat& st) override;
  bool set_stat(const char* path, const Stat& st) override;
  // A rename retried after a failover may find its own work done: the
  // first attempt can reach the NameNode and the connection break before
  // the answer. A retry that finds `from` gone and `to` there has
  // therefore succeeded (whoever else could have moved it, the name is
  // taken as the caller wanted).
  bool rename(const char* from, const char* to) override;

  // Sets the bound of the write log (bytes, above 0); false while a file is
  // open for writing or for 0.
  bool set_write_log_capacity(std::size_t capacity);
  std::size_t write_log_capacity() const { return write_buff_.capacity(); }
  // The log itself, for its counters (peak(), allocated()).
  const Circular_Buffer& write_log() const { return write_buff_; }
  // Flushes made to keep the log within its bound.
  std::uint64_t bound_flushes() const { return bound_flushes_; }

protected:
  // After a failed write: failover, then replay_lost.
  ssize_t write_lost();
  // On a new connection: reopens the file for append and writes again what
  // the log holds beyond the file's length there. The count by which the
  // file already extends past the log's end (0 when it ends exactly
  // there), or -1.
  ssize_t replay_lost();

private:
  class Retry_Frame;

  ssize_t write_piece(const char* buf, std::size_t size);
  bool keep_log_within_bound(std::size_t size);
  void log_written(const char* buf, std::size_t size);
  // The retry frame of an operation that leaves nothing to write again
  // (get_dir, list_dir, make_dir, stat, set_stat, rename). `done_before`,
  // when given, is asked before each retry whether an attempt that failed
  // had already taken effect.
  bool retry_plain(const std::function<bool()>& attempt, int line,
                   const std::function<bool()>& done_before = {});
  // Whether `from` is gone and `to` is there.
  bool moved(const char* from, const char* to);
  // Whether the job's cancel cuts the call short now (errno ECANCELED).
  bool cut_short() const;
  // The retry frame of flush and close: `attempt` first; after it failed on
  // a writer, failover and replay of the lost bytes, then `after_replay`.
  bool finish_writer(const std::function<bool()>& attempt, const std::function<bool()>& after_replay,
                     int line);

  std::string path_;  // the path as the caller gave it to open
  std::uint64_t read_offset_ = 0;
  Circular_Buffer write_buff_;
  std::uint64_t durable_ = 0;  // file offset up to which the NameNode holds every byte
  std::uint64_t bound_flushes_ = 0;
};

#endif
